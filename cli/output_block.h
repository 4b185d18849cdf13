#pragma once
// A large block of memory for output the engine holds until a command ends. A search can hold
// hundreds of megabytes of rows; touched 4 KB at a time, their page faults cost more than
// writing the rows. Each block is 2 MB and aligned to that, and the kernel is asked to back it
// with one huge page where it can.

#include <cstddef>
#include <memory>

namespace ql::cli {

class OutputBlock {
  public:
    static constexpr std::size_t kBytes = std::size_t{2} << 20;

    OutputBlock();
    char* data() { return m_bytes.get(); }
    const char* data() const { return m_bytes.get(); }

  private:
    struct Free {
        void operator()(char* bytes) const;
    };
    std::unique_ptr<char, Free> m_bytes;
};

} // namespace ql::cli
