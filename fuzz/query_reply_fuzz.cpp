// The query page's answer, whatever the server sends, read into rows and fields.
#include "net/remote_query.h"

#include <cstdint>
#include <string>

namespace {

// Answers a request with an empty method with "token" and any other request with the fuzz input as
// its body, always as a successful status-200 response.
class FixedAnswer : public ql::HttpTransport {
  public:
    std::string answer;
    ql::HttpResponse request(const ql::HttpRequest& request, const ql::CancellationToken*) override {
        return {true, 200, request.method.empty() ? std::string("token") : answer, {}};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FixedAnswer transport;
    transport.answer.assign(reinterpret_cast<const char*>(data), size);
    ql::RemoteQuery query(transport, {"http://127.0.0.1:1/ql/WPasp2.asp", "qlstore.mdb", 357}, 1);
    const int code = query.remoteQuery("select 版本号,更新URL,备用1,首页底部 from BZ where id=1");
    const std::size_t rows = query.queryRows().size();
    // A negative code must come with no rows; otherwise the code must equal the number of rows
    // read.
    if (code < 0 ? rows != 0 : static_cast<std::size_t>(code) != rows)
        __builtin_trap();
    // Rows run up to two past the last one, capped at 8, so fields beyond the answer are read too.
    for (int row = 0; row <= static_cast<int>(rows) + 1 && row < 8; ++row)
        for (int column = 0; column < 6; ++column) {
            const std::string field = query.queryField(row, column);
            // Row 0 or column 0 must give "-3", and any column from 1 in a row past the last must
            // give "-1".
            if ((row < 1 || column < 1) && field != "-3")
                __builtin_trap();
            if (row > static_cast<int>(rows) && column >= 1 && field != "-1")
                __builtin_trap();
        }
    return 0;
}
