// The joins that grow a string in its own block take and give back the
// store's room exactly as the concat, left_part and assignment they stand
// for, and raise the same error at the same store states.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "strings/string_ops.hpp"
#include "strings/string_store.hpp"
#include "errors/error_numbers.hpp"
#include "errors/raise.hpp"

namespace korvel::strings {
namespace {

struct Outcome {
    int error = 0;
    std::string value;  // the variable afterwards
    int live = 0;       // the store's live bytes afterwards
    bool operator==(const Outcome&) const = default;
};

// Runs `join` on a variable holding `before`, with an operand holding
// `operand`, while exactly `free` bytes of the store are free.
using Join = std::function<void(Str& variable, Str& operand)>;

Outcome run_join(const Join& join, const std::string& before, const std::string& operand, int free) {
    store_reset();
    Outcome outcome;
    {
        Str variable = Str::from(before);
        Str line = Str::from(operand);
        const int carve = store_free_room() - free;
        if (carve < 0) {
            outcome.error = -1;  // not a store state that can be made
            return outcome;
        }
        store_carve(carve);
        try {
            join(variable, line);
        } catch (const errors::RunError& e) {
            outcome.error = e.number;
        }
        outcome.value = std::string(variable.view());
        outcome.live = string_store().live;
        store_uncarve(carve);
    }
    store_reset();
    return outcome;
}

std::string bytes(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }

struct Case {
    int variable;  // length of the variable before
    int operand;   // length of the other string
    int count;     // left_part's count (the joins with a left part)
    const char* shows;
};

constexpr Case kCases[] = {
    {0, 0, 0, "both empty: nothing is built"},
    {0, 1, 0, "an empty left part"},
    {0, 80, 79, "the first line of a run: its left part and the join live beside it"},
    {120, 80, 79, "a line joined to a pending run"},
    {121, 81, 80, "odd lengths round up"},
    {500, 1, 0, "a line of only the mark: the pending line is built again"},
    {0, 17000, 16999, "a long first line of a run"},
    {0, 22000, 21999, "a first line of a run too long for three copies"},
    {30000, 2768, 2767, "a join of the limit, which two copies never fit"},
    {30000, 3000, 2999, "a join past the limit"},
    {300, 40, 99, "a count beyond the line takes the whole line"},
};

// Wherever the literal join's outcome changes as the free room grows (and
// at the ends), the in-place join gives the same error, value and live
// bytes.
void expect_same_as_literal(const Join& literal, const Join& in_place, const Case& c, bool left) {
    const std::string before = bytes(c.variable, 'v');
    const std::string operand = bytes(c.operand, 'o');
    std::vector<int> frees = {0};
    Outcome last = run_join(literal, before, operand, 0);
    int free = 2;
    for (;; free += 2) {
        const Outcome o = run_join(literal, before, operand, free);
        if (o.error == -1) break;
        if (o.error != last.error) frees.push_back(free);
        last = o;
    }
    frees.push_back(free - 2);
    for (const int around : frees) {
        for (int f = std::max(0, around - 3); f <= around + 3; ++f) {
            const Outcome expected = run_join(literal, before, operand, f);
            if (expected.error == -1) continue;
            EXPECT_EQ(run_join(in_place, before, operand, f), expected)
                << c.shows << (left ? " (with a left part)" : " (whole)") << ", free " << f;
        }
    }
}

TEST(InPlaceJoin, TakesTheRoomOfTheConcatAndTheAssignment) {
    for (const Case& c : kCases) {
        const int count = c.count;
        expect_same_as_literal([count](Str& v, Str& s) { assign_string(v, concat(v, left_part(s, count))); },
                               [count](Str& v, Str& s) { assign_joined_left(v, s, count); }, c, true);
        expect_same_as_literal([](Str& v, Str& s) { assign_string(v, concat(v, s)); },
                               [](Str& v, Str& s) { assign_joined(v, s); }, c, false);
    }
}

TEST(InPlaceJoin, ANegativeCountIsAnIllegalFunctionCall) {
    const Outcome outcome = run_join([](Str& v, Str& s) { assign_joined_left(v, s, -1); }, "ab", "cd", 1000);
    EXPECT_EQ(outcome.error, errors::kIllegalFunctionCall);
    EXPECT_EQ(outcome.value, "ab");
}

// A string extended line by line keeps every byte, whatever block it grows
// into, and the store counts it as one string of its length.
TEST(InPlaceJoin, AGrowingStringKeepsItsBytesAcrossBlocks) {
    store_reset();
    {
        Str run;
        std::string expected;
        // Up to where the store holds the run twice beside a line.
        for (int i = 0; expected.size() < 29000; ++i) {
            const std::string line = bytes(1 + i % 97, static_cast<char>('a' + i % 26));
            Str s = Str::from(line);
            assign_joined(run, s);
            expected += line;
            ASSERT_EQ(run.view(), expected);
            ASSERT_EQ(string_store().live, string_cost(run.length()) + string_cost(s.length()));
        }
    }
    EXPECT_EQ(string_store().live, 0);
}

}  // namespace
}  // namespace korvel::strings
