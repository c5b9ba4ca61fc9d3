#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strings/string_ops.hpp"
#include "strings/string_store.hpp"
#include "errors/error_numbers.hpp"
#include "errors/raise.hpp"

namespace korvel::strings {
namespace {

int raised(void (*body)()) {
    try {
        body();
    } catch (const errors::RunError& e) {
        return e.number;
    }
    return 0;
}

template <typename F>
int raised_by(F&& body) {
    try {
        body();
    } catch (const errors::RunError& e) {
        return e.number;
    }
    return 0;
}

class StringStoreTest : public ::testing::Test {
protected:
    void SetUp() override { store_reset(); }
    void TearDown() override { store_reset(); }
};

// Fills the store so that exactly `free` bytes are left.
std::vector<Str> fill_leaving(int free) {
    std::vector<Str> filler;
    while (store_free_room() - free >= 32000 + 2) filler.push_back(Str::allocate(32000));
    int rest = store_free_room() - free;
    if (rest > 0) {
        // string_cost(n) for even n is n + 2; for rest of 1 or 2 take a whole cost-4 string.
        if (rest % 2 == 1 || rest < 4) ADD_FAILURE() << "unreachable fill " << rest;
        filler.push_back(Str::allocate(rest - 2));
    }
    EXPECT_EQ(store_free_room(), free);
    return filler;
}

TEST_F(StringStoreTest, CostCountsBytesPaddingAndBookkeeping) {
    EXPECT_EQ(string_cost(0), 0);
    EXPECT_EQ(string_cost(1), 4);
    EXPECT_EQ(string_cost(2), 4);
    EXPECT_EQ(string_cost(3), 6);
    EXPECT_EQ(string_cost(32767), 32770);
    {
        Str a = Str::from("abc");
        Str empty = Str::from("");
        EXPECT_EQ(string_store().live, 6);
    }
    EXPECT_EQ(string_store().live, 0);
}

TEST_F(StringStoreTest, OutOfStringSpaceExactlyWhenTheTotalExceedsTheStore) {
    auto filler = fill_leaving(10);
    EXPECT_EQ(raised_by([] { Str s = Str::allocate(8); }), 0);   // cost 10: fits exactly
    EXPECT_EQ(raised_by([] { Str s = Str::allocate(9); }), errors::kOutOfStringSpace);  // cost 12
    EXPECT_EQ(raised_by([] { Str s = Str::allocate(0); }), 0);   // the empty string is free
}

TEST_F(StringStoreTest, FragmentationNeverFailsAPlacement) {
    // Many small strings, every other one released: the free room is in
    // pieces, yet a string of the whole free total is placed.
    std::vector<Str> kept, dropped;
    for (int i = 0; i < 2000; ++i) (i % 2 ? dropped : kept).push_back(Str::allocate(14));
    dropped.clear();
    const int free = store_free_room();
    EXPECT_EQ(raised_by([&] { Str big = Str::allocate(std::min(free - 2, kStringLimit - 1)); }), 0);
}

TEST_F(StringStoreTest, AnOperationNeedsRoomForItsResultWhileItsOperandsAreLive) {
    Str variable = Str::from(std::string(100, 'x'));  // cost 102
    {
        // concat of the variable with itself: the result (cost 202) beside it.
        auto filler = fill_leaving(202);
        EXPECT_EQ(raised_by([&] { Str r = concat(variable, variable); }), 0);
    }
    {
        auto filler = fill_leaving(200);
        EXPECT_EQ(raised_by([&] { Str r = concat(variable, variable); }), errors::kOutOfStringSpace);
    }
    {
        // An intermediate operand stays live until the result is built:
        // left_part (cost 52) then concat (cost 54) needs 106 at the peak.
        auto filler = fill_leaving(106);
        EXPECT_EQ(raised_by([&] { Str r = concat(left_part(variable, 50), "ab"); }), 0);
        EXPECT_EQ(store_free_room(), 106);
    }
    {
        auto filler = fill_leaving(102);
        EXPECT_EQ(raised_by([&] { Str r = concat(left_part(variable, 50), "ab"); }), errors::kOutOfStringSpace);
    }
}

TEST_F(StringStoreTest, AssigningHandsIntermediatesOverAndCopiesVariables) {
    Str a = Str::from(std::string(100, 'a'));
    Str v = Str::from(std::string(100, 'v'));
    {
        // Copying a variable needs room for the copy while v's old value is live.
        auto filler = fill_leaving(100);
        EXPECT_EQ(raised_by([&] { assign_string(v, a); }), errors::kOutOfStringSpace);
        EXPECT_EQ(v.view(), std::string(100, 'v'));
    }
    {
        auto filler = fill_leaving(102);
        EXPECT_EQ(raised_by([&] { assign_string(v, a); }), 0);
        EXPECT_EQ(v.view(), std::string(100, 'a'));
        EXPECT_EQ(store_free_room(), 102);  // the old value was released
    }
    {
        // Handing over an intermediate makes no second copy.
        auto filler = fill_leaving(52);
        EXPECT_EQ(raised_by([&] { assign_string(v, left_part(a, 50)); }), 0);
        EXPECT_EQ(store_free_room(), 102);
    }
}

TEST_F(StringStoreTest, AHoldKeepsTheRoomOfAStringWhoseBytesWentOn) {
    Str line = Str::from("a complete line");  // 15 bytes, cost 18
    {
        auto filler = fill_leaving(16);
        StoreHold hold;
        EXPECT_EQ(raised_by([&] { hold.hold(line.length()); }), errors::kOutOfStringSpace);
        EXPECT_EQ(hold.held(), 0);
        EXPECT_EQ(store_free_room(), 16);
    }
    {
        auto filler = fill_leaving(18);
        StoreHold hold;
        hold.hold(line.length());
        Str copy = std::move(line);
        EXPECT_EQ(copy.view(), "a complete line");
        EXPECT_EQ(store_free_room(), 0);  // the line's room is still held
        hold.release();
        EXPECT_EQ(store_free_room(), 18);
        hold.release();  // once only
        EXPECT_EQ(store_free_room(), 18);
    }
    EXPECT_EQ(store_free_room(), kStoreSize);
}

TEST_F(StringStoreTest, CarvingForChannelRecordsShrinksTheStore) {
    auto filler = fill_leaving(1000);
    EXPECT_EQ(raised_by([] { store_carve(1000); }), 0);
    EXPECT_EQ(store_free_room(), 0);
    EXPECT_EQ(raised_by([] { Str s = Str::allocate(1); }), errors::kOutOfStringSpace);
    EXPECT_EQ(raised_by([] { store_carve(1); }), errors::kOutOfMemory);
    store_uncarve(1000);
    EXPECT_EQ(store_free_room(), 1000);
}

TEST_F(StringStoreTest, NoStringPassesTheLimit) {
    EXPECT_EQ(raised_by([] { Str s = Str::allocate(kStringLimit + 1); }), errors::kIllegalFunctionCall);
    EXPECT_EQ(raised_by([] { Str s = Str::from(std::string(40000, 'x')); }), errors::kIllegalFunctionCall);
    EXPECT_EQ(string_store().live, 0);
}

TEST_F(StringStoreTest, InconsistentRecordsAreReportedAsCorrupt) {
    string_store().live = -4;
    EXPECT_EQ(raised([] { Str s = Str::allocate(1); }), errors::kStringSpaceCorrupt);
}

TEST_F(StringStoreTest, LimitRulesOfTheOperations) {
    Str ab = Str::from("AB");
    EXPECT_EQ(raised_by([&] { Str r = left_part(ab, -1); }), errors::kIllegalFunctionCall);
    EXPECT_EQ(raised_by([&] { Str r = right_part(ab, -1); }), errors::kIllegalFunctionCall);
    EXPECT_EQ(left_part(ab, 0).view(), "");
    EXPECT_EQ(left_part(ab, 5).view(), "AB");
    EXPECT_EQ(right_part(ab, 1).view(), "B");
    EXPECT_EQ(right_part(ab, 9).view(), "AB");
    EXPECT_EQ(raised_by([] { Str r = string_from_byte(256); }), errors::kIllegalFunctionCall);
    EXPECT_EQ(raised_by([] { Str r = string_from_byte(-1); }), errors::kIllegalFunctionCall);
    EXPECT_EQ(string_from_byte(0).view(), std::string(1, '\0'));
    EXPECT_EQ(string_from_byte(255).view(), std::string(1, '\xff'));

    // A result of exactly the limit passes the length test; a fixed text is
    // not in the store, so only the result takes room.
    const std::string limit_text(kStringLimit, 'x');
    EXPECT_EQ(raised_by([&] { Str r = concat(std::string_view(limit_text), ""); EXPECT_EQ(r.length(), kStringLimit); }), 0);
    // Joined with the empty string, an intermediate still has its result
    // built beside it: two strings of the limit do not fit the store.
    auto longest = [] { return Str::from(std::string(kStringLimit, 'x')); };
    const int live_at_start = string_store().live;
    EXPECT_EQ(raised_by([&] { Str r = concat(longest(), ""); }), errors::kOutOfStringSpace);
    EXPECT_EQ(raised_by([&] { Str r = concat("", longest()); }), errors::kOutOfStringSpace);
    EXPECT_EQ(string_store().live, live_at_start);  // the operand was released on the way out
    EXPECT_EQ(raised_by([&] { Str r = concat(longest(), "y"); }), errors::kIllegalFunctionCall);
    Str held = longest();
    const int live_before = string_store().live;
    EXPECT_EQ(raised_by([&] { Str r = concat(held, "y"); }), errors::kIllegalFunctionCall);
    EXPECT_EQ(string_store().live, live_before);  // nothing was built
    EXPECT_EQ(raised_by([&] { Str r = concat(held, ""); }), errors::kOutOfStringSpace);  // a real copy
}

TEST_F(StringStoreTest, SearchAndComparison) {
    struct Case { std::string s, p; int expected; };
    const Case cases[] = {
        {"", "", 0}, {"AB", "", 1}, {"AB", "ABC", 0}, {"ABAB", "BA", 2},
        {"xyz", "z", 3}, {"xyz", "q", 0}, {std::string("a\0b", 3), std::string("\0", 1), 2},
    };
    for (const Case& c : cases) {
        Str s = Str::from(c.s), p = Str::from(c.p);
        EXPECT_EQ(find_first(s, p), c.expected) << c.s << " / " << c.p;
    }
    EXPECT_EQ(compare_strings("AB", "ABC"), Order::less);
    EXPECT_EQ(compare_strings("ABC", "AB"), Order::greater);
    EXPECT_EQ(compare_strings("AB", "AB"), Order::equal);
    EXPECT_EQ(compare_strings("", ""), Order::equal);
    EXPECT_EQ(compare_strings(string_from_byte(200), string_from_byte(100)), Order::greater);
    EXPECT_EQ(string_store().live, 0);  // every intermediate was consumed
}

}  // namespace
}  // namespace korvel::strings
