#include <gtest/gtest.h>

#include <string>

#include "files/files_support.hpp"
#include "files/host_conditions.hpp"
#include "files/text_files.hpp"
#include "errors/call_site.hpp"
#include "errors/error_numbers.hpp"
#include "frame/program.hpp"
#include "errors/raise.hpp"

namespace korvel::files {
namespace {

using testing::read_file;

constexpr errors::CallSite kEndOfRun{errors::kConverterSegment, 0x01E6};

// What the runs below reach from inside the program, which takes no
// arguments.
testing::FaultFileSystem* g_faults = nullptr;
const std::string g_big(40 * 1024, 'b');

// The text-file layer as the frame's end-of-run close: whatever way the run
// ends, every line handed to write_line before it reaches the document.
class EndOfRunTest : public testing::FaultFilesTest {
protected:
    EndOfRunTest() {
        g_faults = &faults;
    }
    // A run whose end-of-run close is the text-file layer's.
    static int run(void (*converter)()) {
        return frame::run_program(converter, frame::EndOfRunClose{&close_all_channels, kEndOfRun});
    }
};

TEST_F(EndOfRunTest, AnErrorElsewhereLeavesEveryLineWrittenInTheDocument) {
    const int status = run([] {
        open_for_appending("OUT.MTH", 2);
        write_line(2, "one");
        write_line(2, "two");
        errors::set_call_site(errors::CallSite{errors::kConverterSegment, 0x0112});
        read_line(1);  // not open
    });
    EXPECT_EQ(status, 255);
    EXPECT_EQ(streams().output, "\r\nBad file name or number in module KORVEL   at address 0F2C:0112\r\n");
    EXPECT_EQ(read_file(path("OUT.MTH")), "one\r\ntwo\r\n");
}

TEST_F(EndOfRunTest, EachFailedCloseIsReportedAndTheRestStillClose) {
    const int status = run([] {
        open_for_appending("A.MTH", 1);
        open_for_appending("B.MTH", 2);
        open_for_appending("C.MTH", 3);
        write_line(1, "a");
        write_line(2, "b");
        write_line(3, "c");
        testing::Fault refused;
        refused.call = platform::HostCall::close;
        refused.reply = testing::host_error(EACCES, refused.call);
        refused.times = 2;
        g_faults->add(refused);
        frame::end_program();
    });
    EXPECT_EQ(status, 255);
    EXPECT_EQ(streams().output,
              "\r\nPath/File access error in module KORVEL   at address 0F2C:01E6\r\n"
              "\r\nPath/File access error in module KORVEL   at address 0F2C:01E6\r\n");
    EXPECT_EQ(read_file(path("A.MTH")), "a\r\n");
    EXPECT_EQ(read_file(path("B.MTH")), "b\r\n");
    EXPECT_EQ(read_file(path("C.MTH")), "c\r\n");
}

TEST_F(EndOfRunTest, AFullDiskKeepsWhatItTookAndTheOtherDocumentsAreComplete) {
    testing::SmallDisk disk(path("small"), 16 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "this process may not mount a tmpfs";
    const int status = run([] {
        open_for_appending("small\\FULL.MTH", 1);
        open_for_appending("REST.MTH", 2);
        write_line(2, "rest");
        // 512-byte transfers write this line's text past the disk's end
        // while it is written, so the report names this write_line.
        errors::set_call_site(errors::CallSite{errors::kConverterSegment, 0x0188});
        write_line(1, std::string_view(g_big));
        frame::end_program();
    });
    EXPECT_EQ(status, 255);
    EXPECT_EQ(streams().output, "\r\nDisk full in module KORVEL   at address 0F2C:0188\r\n");
    EXPECT_EQ(read_file(path("REST.MTH")), "rest\r\n");
    const std::string full = read_file(path("small/FULL.MTH"));
    EXPECT_EQ(full, g_big.substr(0, full.size()));
    EXPECT_EQ(disk.free_bytes(), 0);
}

}  // namespace
}  // namespace korvel::files
