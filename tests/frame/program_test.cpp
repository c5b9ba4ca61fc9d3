/*
 * Runs small converter functions through run_program on fake streams and checks the exit status,
 * the exact output and how often the end-of-run close was called. A converter ends by end_program,
 * by a raised error or by a break, and the close then runs, again after a failure, until it
 * returns. Converters and the close are plain function pointers, so what they share with the tests
 * lives in globals and statics; SetUp resets the two close counters before each test.
 */
#include <gtest/gtest.h>

#include "console/console_output.hpp"
#include "errors/call_site.hpp"
#include "errors/error_numbers.hpp"
#include "frame/program.hpp"
#include "errors/raise.hpp"
#include "support/fake_streams.hpp"

namespace korvel::frame {
namespace {

using namespace errors;

using testing::FakeStreamsScope;

int g_close_calls = 0;
int g_close_failures = 0;  // how many of the next closes raise 61

// The call is counted before it may raise, so failed closes count as well. With g_close_failures
// at 2, the first two calls raise and the third returns: three calls in all.
void closing_that_fails() {
    ++g_close_calls;
    if (g_close_failures > 0) {
        --g_close_failures;
        raise_error(errors::kDiskFull);
    }
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_close_calls = 0;
        g_close_failures = 0;
    }
    // A run whose end-of-run close is closing_that_fails.
    static int run(void (*converter)()) {
        // Errors of the close are reported at this site, 0F2C:01E6, and not at the one the
        // converter set last.
        return run_program(converter, EndOfRunClose{&closing_that_fails, CallSite{0x0F2C, 0x01E6}});
    }
    FakeStreamsScope scope;
};

TEST_F(ProgramTest, NormalEndWritesNothingAndGivesZero) {
    const int status = run([] {
        console::write_console_line("hello");
        end_program();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(scope.streams().output, "hello\r\n");
    EXPECT_EQ(g_close_calls, 1);
    EXPECT_EQ(scope.streams().begun, 1);
    EXPECT_EQ(scope.streams().ended, 1);
}

TEST_F(ProgramTest, ARaisedErrorIsReportedAtItsCallSiteWithStatus255) {
    const int status = run([] {
        console::write_console_line("partial");
        set_call_site(CallSite{0x0F2C, 0x00D9});
        raise_error(errors::kFileNotFound);
    });
    EXPECT_EQ(status, 255);
    EXPECT_EQ(scope.streams().output,
              "partial\r\n\r\nFile not found in module KORVEL   at address 0F2C:00D9\r\n");
    EXPECT_EQ(g_close_calls, 1);
}

TEST_F(ProgramTest, AFailureWhileTheEndingClosesGetsAReportOfItsOwn) {
    // The first close raises while the ending of the first error is under way; the second one
    // succeeds. Hence two reports, in the order the errors arose, and two calls.
    g_close_failures = 1;
    const int status = run([] {
        set_call_site(CallSite{0x0F2C, 0x0112});
        raise_error(errors::kOutOfStringSpace);
    });
    EXPECT_EQ(status, 255);
    EXPECT_EQ(scope.streams().output,
              "\r\nOut of string space in module KORVEL   at address 0F2C:0112\r\n"
              "\r\nDisk full in module KORVEL   at address 0F2C:01E6\r\n");
    EXPECT_EQ(g_close_calls, 2);  // the close went on after the failure
}

TEST_F(ProgramTest, AFailingCloseAfterANormalEndStillEndsWith255) {
    // The converter itself ended normally, so the 255 comes from the failing closes alone.
    g_close_failures = 2;
    const int status = run([] { end_program(); });
    EXPECT_EQ(status, 255);
    EXPECT_EQ(scope.streams().output,
              "\r\nDisk full in module KORVEL   at address 0F2C:01E6\r\n"
              "\r\nDisk full in module KORVEL   at address 0F2C:01E6\r\n");
    EXPECT_EQ(g_close_calls, 3);
}

TEST_F(ProgramTest, BreakWritesBreakRightWhereTheCursorStands) {
    // A break is no error: the status stays 0, and its text follows the prompt without a line end
    // between them.
    const int status = run([] {
        console::write_console_text("Press any key");
        raise_break();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(scope.streams().output, "Press any key*Break*");
}

TEST_F(ProgramTest, TheVersionTest) {
    scope.streams().system_version = 209;
    bool ran = false;
    // The lambdas passed to run cannot capture, since they become function pointers; a static
    // pointer lets them reach the local flag.
    static bool* ran_flag = &ran;
    EXPECT_EQ(run([] { *ran_flag = true; }), 255);
    EXPECT_FALSE(ran);
    EXPECT_EQ(scope.streams().output, "\r\nrun-time error R6004\r\n- DOS 2.10 or later required");
    EXPECT_EQ(g_close_calls, 0);

    scope.streams().output.clear();
    // Below version 2 the run is refused with the same status but without a message, while 209
    // gets the message and 210 is the first version to run.
    scope.streams().system_version = 199;
    EXPECT_EQ(run([] { *ran_flag = true; }), 255);
    EXPECT_FALSE(ran);
    EXPECT_EQ(scope.streams().output, "");

    scope.streams().system_version = 210;
    EXPECT_EQ(run([] { *ran_flag = true; end_program(); }), 0);
    EXPECT_TRUE(ran);
}

TEST_F(ProgramTest, ARefusedWriteToTheOutputIsPassedOver) {
    scope.streams().refuse_writes = -28;  // ENOSPC
    // The refused write raises nothing, so the converter goes on to end_program and the status is
    // still 0.
    EXPECT_EQ(run([] {
        console::write_console_line("lost");
        end_program();
    }), 0);
}

}  // namespace
}  // namespace korvel::frame
