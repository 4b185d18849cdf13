#include "plans/favourites.h"

#include "plans/kind_settings_store.h"
#include "store/seed_image.h"
#include "store/table_store.h"

#include "seeded_record_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace ql {
namespace {

class Favourites : public SeededRecordFile {
  protected:
    FavouriteAdd add(std::string_view kind, std::string formula, std::string type = "后二计划") {
        return addFavourite(m_store, kind, {std::move(formula), "4", "5", std::move(type), 0, ""});
    }
    static std::vector<std::string> formulas(const std::vector<Favourite>& listed) {
        std::vector<std::string> texts;
        for (const Favourite& favourite : listed)
            texts.push_back(favourite.formula);
        return texts;
    }
};

TEST_F(Favourites, AddedOnceUnderAKindListedNewestFirstWithRisingRecordNumbers) {
    const FavouriteAdd first = add("二星计划", "A+B");
    EXPECT_EQ(first.outcome, FavouriteAdd::Outcome::Added);
    EXPECT_EQ(first.message, "公式已收藏完成。");
    EXPECT_EQ(first.added.record, 17); // the seed holds records 1 to 16
    EXPECT_EQ(first.added.formula, "A+B");
    EXPECT_EQ(first.added.planType, "后二计划");

    const FavouriteAdd again = add("二星计划", "A+B", "前二计划");
    EXPECT_EQ(again.outcome, FavouriteAdd::Outcome::AlreadyThere);
    EXPECT_EQ(again.message, "当前公式已收藏过。");
    EXPECT_EQ(add("三星计划", "A+B", "后三计划").outcome, FavouriteAdd::Outcome::Added); // another kind
    EXPECT_EQ(add("二星计划", "C*D").outcome, FavouriteAdd::Outcome::Added);

    const std::vector<Favourite> all = listFavourites(m_store);
    EXPECT_EQ(formulas(all), (std::vector<std::string>{"C*D", "A+B", "A+B"}));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].record, 19);
    EXPECT_EQ(all[1].record, 18);
    EXPECT_EQ(all[1].kind, "三星计划");
    EXPECT_EQ(all[2].periods, "4");
    EXPECT_EQ(all[2].codes, "5");

    EXPECT_EQ(formulas(listFavouritesOfKind(m_store, "二星计划")), (std::vector<std::string>{"C*D", "A+B"}));
    EXPECT_TRUE(listFavouritesOfKind(m_store, "四星计划").empty());
    EXPECT_TRUE(m_store.isAfterLast()); // the scan walks to the end even when nothing matches
}

TEST_F(Favourites, DeletedNumbersAreNeverReusedAndOnlyFavouritesCanBeDeleted) {
    const std::int64_t a = add("定位计划", "A").added.record;
    const std::int64_t b = add("定位计划", "B").added.record;
    EXPECT_TRUE(deleteFavourite(m_store, a));
    EXPECT_FALSE(deleteFavourite(m_store, a)); // already purged
    EXPECT_EQ(formulas(listFavourites(m_store)), std::vector<std::string>{"B"});
    EXPECT_EQ(add("定位计划", "A").added.record, b + 1);
    EXPECT_FALSE(deleteFavourite(m_store, 1)); // a plan-kind record is no favourite
    EXPECT_EQ(loadKindSettings(m_store, "定位计划").message, "");
}

TEST_F(Favourites, AddsInterleavedWithKindSettingsSavesLoseNothing) {
    std::vector<FoundRowTexts> rows;
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(add("二星计划", "A+" + std::to_string(i)).outcome, FavouriteAdd::Outcome::Added);
        rows.push_back({"B*" + std::to_string(i), "90", "01234", "0", "1", "1", "0", "0"});
        PlanSettings settings;
        settings.periods = std::to_string(i % 9 + 1);
        settings.formula = "ABCDE" + std::to_string(i);
        settings.codes = "5";
        settings.accuracy = "90";
        ASSERT_EQ(saveKindSettings(m_store, "二星计划", settings, rows), "");
    }
    TableStore reopened;
    ASSERT_TRUE(reopened.open(path())) << reopened.lastError();
    EXPECT_EQ(listFavouritesOfKind(reopened, "二星计划").size(), 30u);
    const KindSettingsLoad load = loadKindSettings(reopened, "二星计划");
    ASSERT_EQ(load.message, "");
    ASSERT_FALSE(load.settings.usesFallback());
    EXPECT_EQ(load.settings.settings->formula, "ABCDE29");
    // The thirty rows fit the two fields; a load lists them in reverse, as the list reads them back.
    ASSERT_EQ(load.rows.size(), 30u);
    EXPECT_EQ(load.rows.front()[0], "B*29");
    EXPECT_EQ(load.rows.back()[0], "B*0");
}

TEST_F(Favourites, AProcessKilledWhileAddingLosesNoEarlierFavourite) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> delay(0, 20000);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        int added[2];
        ASSERT_EQ(::pipe(added), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(added[0]);
            TableStore store;
            if (!store.open(path()))
                ::_exit(1);
            for (int i = 0;; ++i) {
                const std::string formula = std::to_string(round) + "-" + std::to_string(i);
                if (addFavourite(store, "五星计划", {formula, "4", "5", "五星计划", 0, ""}).outcome !=
                    FavouriteAdd::Outcome::Added)
                    ::_exit(1);
                // Reported only once the add has returned: from then on it must survive.
                const std::string line = formula + "\n";
                if (::write(added[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                    ::_exit(1);
            }
        }
        ::close(added[1]);
        ::usleep(static_cast<useconds_t>(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        std::string reported;
        char buffer[4096];
        for (ssize_t n; (n = ::read(added[0], buffer, sizeof buffer)) > 0;)
            reported.append(buffer, static_cast<std::size_t>(n));
        ::close(added[0]);

        TableStore store;
        ASSERT_TRUE(store.open(path())) << store.lastError();
        const std::vector<Favourite> listed = listFavouritesOfKind(store, "五星计划");
        std::set<std::string> present;
        for (const Favourite& favourite : listed)
            present.insert(favourite.formula);
        for (std::size_t at = 0, end; (end = reported.find('\n', at)) != std::string::npos; at = end + 1)
            ASSERT_TRUE(present.count(reported.substr(at, end - at))) << reported.substr(at, end - at);
    }
}

} // namespace
} // namespace ql
