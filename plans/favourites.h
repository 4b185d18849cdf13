#pragma once
// Favourite formulas: records of the record file whose key is "收" and a plan kind's name, holding
// the formula, its 期数 and 码数 texts and the formula class caption. Record numbers identify them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

class TableStore;

inline constexpr std::string_view kFavouriteAddedMessage = "公式已收藏完成。";
inline constexpr std::string_view kFavouriteExistsMessage = "当前公式已收藏过。";
inline constexpr std::string_view kDeleteListedQuestion = "你确定要删除当前已列出的所有记录了吗？";
inline constexpr std::string_view kNothingSelectedMessage = "请选择要删除文件的公式";
inline constexpr std::string_view kFavouriteKeyPrefix = "收";

struct Favourite {
    std::string formula;  // `信息`
    std::string periods;  // `备注`: the 期数 text
    std::string codes;    // `备1`: the 码数 text
    std::string planType; // `备2`: the formula class caption, e.g. "后二计划"
    std::int64_t record = 0;
    std::string kind; // the plan kind's name from the key, without "收" (list all only)
};

struct FavouriteAdd {
    enum class Outcome { Added, AlreadyThere, Failed };
    Outcome outcome = Outcome::Failed;
    std::string message; // "公式已收藏完成。", "当前公式已收藏过。" or the store's error text
    Favourite added;     // the record as stored, when added
};

// Adds the favourite under the kind (the name `保存参数编辑框` holds) unless that kind already has
// the same formula text.
FavouriteAdd addFavourite(TableStore& store, std::string_view kind, const Favourite& favourite);

// Every favourite, newest first.
std::vector<Favourite> listFavourites(TableStore& store);
// The favourites of one kind, newest first.
std::vector<Favourite> listFavouritesOfKind(TableStore& store, std::string_view kind);

struct FavouriteDeletion {
    int deleted = 0;   // favourites removed from the file
    std::string error; // the store's reason when the deletion failed; nothing was removed then
    bool failed() const { return !error.empty(); }
};

// Deletes the favourites with these record numbers in one change of the file: all of them, or
// none when the store fails. Numbers that name no record, or a record that is no favourite, are
// passed over.
FavouriteDeletion deleteFavourites(TableStore& store, const std::vector<std::int64_t>& records);

} // namespace ql
