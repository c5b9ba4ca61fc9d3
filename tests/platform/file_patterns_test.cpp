/*
 * Checks how DOS wildcard patterns are matched against directory entries, and how two names are
 * compared without regard to the case of A to Z.
 */
#include <gtest/gtest.h>

#include "platform/dos_names.hpp"

namespace korvel::platform {
namespace {

TEST(FilePatternsTest, NamePartAndExtensionAreMatchedSeparately) {
    struct Case {
        const char* pattern;
        const char* entry;
        bool matches;
    };
    // An entry is split at its last dot, so "a.b.mth" has the extension "mth". A "?" may stand for
    // no character at the end of a part, so "A?" takes "a", but in "A?C" it uses up the "c" of
    // "ac" and leaves nothing for the C. What follows a "*" within a part is not looked at: "A*Z"
    // takes "abc".
    const Case cases[] = {
        {"DOC5.MTH", "doc5.mth", true},   {"DOC5.MTH", "DOC5.MTH", true},  {"DOC5.MTH", "doc5.mt", false},
        {"DOC5.MTH", "doc5.mthx", false}, {"DOC5.MTH", "doc55.mth", false}, {"DOC5", "doc5", true},
        {"DOC5", "doc5.mth", false},      {"*.MTH", "a.mth", true},         {"*.MTH", "a.txt", false},
        {"*.MTH", ".mth", true},          {"*.MTH", "long name.mth", true}, {"*.MTH", "a.b.mth", true},
        {"*.*", "anything", true},        {"*.*", "a.b", true},             {"*", "noext", true},
        {"*", "a.b", false},              {"A?.MTH", "a.mth", true},        {"A?.MTH", "ab.mth", true},
        {"A?.MTH", "abc.mth", false},     {"?", "", true},                  {"A?C", "ac", false},
        {"A*Z.MTH", "abc.mth", true},     {"DOC.M?", "doc.m", true},        {"DOC.M?", "doc.mt", true},
        {"DOC.M*", "doc.mth", true},      {"\xc9T", "\xe9t", false}, {"\xe9T", "\xe9t", true},
    };
    for (const Case& c : cases) EXPECT_EQ(matches_pattern(c.pattern, c.entry), c.matches) << c.pattern << " " << c.entry;
}

TEST(FilePatternsTest, OnlyTheLettersAToZHaveTwoCases) {
    EXPECT_TRUE(same_name("C:\\Tmp\\DOC.MTH", "c:\\tMP\\doc.mth"));
    EXPECT_FALSE(same_name("DOC.MTH", "DOC.MTH "));
    // These pairs differ by 0x20, just as "A" and "a" do, so folding case by that bit alone would
    // wrongly make them equal.
    EXPECT_FALSE(same_name("\xc9", "\xe9"));
    EXPECT_FALSE(same_name("[", "{"));
}

}  // namespace
}  // namespace korvel::platform
