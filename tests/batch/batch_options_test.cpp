// korvel-all's command line: options anywhere before "--", the forms of -j,
// lists of names in their place among the names, and what is a usage error.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/batch_options.hpp"

namespace korvel::batch {
namespace {

// Feeds argument lists to parse_batch_options and compares the options that come back with tables
// of expected values. The first table gives the action, the settings and the sources in order; the
// second pairs faulty command lines with the exact error text. Sources are flattened to plain
// strings before they are compared, so one vector comparison checks their text, their order and
// whether each is a list.
struct Case {
    std::vector<std::string> args;
    Action action;
    int jobs;
    bool null_ended;
    bool include_outputs;
    std::vector<std::string> sources;  // a list's file shown as "@FILE"
};

// The "@" keeps a list apart from a document of the same name: --files-from=- gives "@-", while a
// bare "-" stays "-". A row whose plain name began with "@" would blur the two.
std::vector<std::string> shown_sources(const BatchOptions& options) {
    std::vector<std::string> out;
    for (const Source& s : options.sources) out.push_back(s.is_list ? "@" + s.text : s.text);
    return out;
}

TEST(BatchOptions, ReadsOptionsAndNamesInOrder) {
    // Settings not given stay at 1 job and false. In "-0j4" the letters share one dash and j takes
    // the rest, so null_ended is true and jobs is 4. After "--" even "--help" is a name. With
    // "--help" before "--version" the first decides.
    const std::vector<Case> cases = {
        {{"a", "b"}, Action::run, 1, false, false, {"a", "b"}},
        {{"-j", "8", "a"}, Action::run, 8, false, false, {"a"}},
        {{"-j8", "a"}, Action::run, 8, false, false, {"a"}},
        {{"--jobs=3", "a"}, Action::run, 3, false, false, {"a"}},
        {{"--jobs", "3", "a"}, Action::run, 3, false, false, {"a"}},
        {{"a", "-j", "2", "b"}, Action::run, 2, false, false, {"a", "b"}},
        {{"-0j4", "--files-from=-"}, Action::run, 4, true, false, {"@-"}},
        {{"x", "--files-from", "list", "y"}, Action::run, 1, false, false, {"x", "@list", "y"}},
        {{"--null", "--include-outputs", "d"}, Action::run, 1, true, true, {"d"}},
        {{"--", "-j", "--help", "-"}, Action::run, 1, false, false, {"-j", "--help", "-"}},
        {{"-", ""}, Action::run, 1, false, false, {"-", ""}},
        {{"--help", "--bogus-after-help-is-not-read"}, Action::usage_error, 1, false, false, {}},
        {{"a", "--help"}, Action::help, 1, false, false, {"a"}},
        {{"--version"}, Action::version, 1, false, false, {}},
        {{"--help", "--version"}, Action::help, 1, false, false, {}},
    };
    for (const Case& c : cases) {
        const BatchOptions options = parse_batch_options(c.args);
        const std::string shown = c.args.empty() ? "(none)" : c.args.front() + " ...";
        EXPECT_EQ(options.action, c.action) << shown;
        // A usage error is checked by its action alone, so the remaining columns of such a row are
        // only fillers.
        if (c.action == Action::usage_error) continue;
        EXPECT_EQ(options.jobs, c.jobs) << shown;
        EXPECT_EQ(options.null_ended, c.null_ended) << shown;
        EXPECT_EQ(options.include_outputs, c.include_outputs) << shown;
        EXPECT_EQ(shown_sources(options), c.sources) << shown;
    }
}

TEST(BatchOptions, UsageErrors) {
    // 0 and 1025 lie just outside the accepted 1 to 1024. An empty value differs by option:
    // "--jobs=" is an invalid number '', but "--files-from=" counts as a missing file. In "-0q"
    // the 0 is accepted and the message names q.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "no document given"},
        {{"-j"}, "option '-j' needs a number"},
        {{"--jobs"}, "option '--jobs' needs a number"},
        {{"-j", "0", "a"}, "invalid number of jobs '0' (1 to 1024)"},
        {{"-j", "1025", "a"}, "invalid number of jobs '1025' (1 to 1024)"},
        {{"--jobs=-1", "a"}, "invalid number of jobs '-1' (1 to 1024)"},
        {{"--jobs=4x", "a"}, "invalid number of jobs '4x' (1 to 1024)"},
        {{"--jobs=", "a"}, "invalid number of jobs '' (1 to 1024)"},
        {{"--files-from"}, "option '--files-from' needs a file"},
        {{"--files-from="}, "option '--files-from' needs a file"},
        {{"--bogus", "a"}, "unrecognized option '--bogus'"},
        {{"--help=x"}, "unrecognized option '--help=x'"},
        {{"-x", "a"}, "invalid option -- 'x'"},
        {{"-0q", "a"}, "invalid option -- 'q'"},
    };
    for (const auto& [args, message] : cases) {
        const BatchOptions options = parse_batch_options(args);
        EXPECT_EQ(options.action, Action::usage_error) << message;
        EXPECT_EQ(options.error, message);
    }
}

}  // namespace
}  // namespace korvel::batch
