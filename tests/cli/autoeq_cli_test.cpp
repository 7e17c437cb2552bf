// dvdsp-cli autoeq against the virtual unit: the bands printed with the errors, sent as
// the window sets them or written as filter text, and a measurement short of the range
// refused with what it covers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "support/run_cli.h"
#include "support/test_folder.h"

namespace {

class CliAutoEq : public dvdsp::testing::FolderTest {
protected:
    CliAutoEq() : FolderTest("dvdsp_autoeq_") {}
    // A response of 80 dB with a broad 6 dB hump at 300 Hz and a 4 dB dip at 3 kHz, from
    // fromHz to toHz.
    std::string Measurement(const char* name, double fromHz, double toHz) {
        std::ostringstream text;
        text << "* Freq(Hz) SPL(dB)\n";
        for (double f = fromHz; f <= toHz * 1.0001; f *= std::pow(2.0, 1.0 / 48.0)) {
            const double a = std::log2(f / 300.0), b = std::log2(f / 3000.0);
            text << f << " " << 80.0 + 6.0 * std::exp(-a * a) - 4.0 * std::exp(-4.0 * b * b) << "\n";
        }
        return Write(name, text.str());
    }
    std::string Write(const char* name, const std::string& text) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path) << text;
        return path;
    }
    double Number(const std::string& out, const std::string& before) {
        const size_t at = out.find(before);
        return at == std::string::npos ? NAN : std::stod(out.substr(at + before.size()));
    }
};

TEST_F(CliAutoEq, TheBandsArePrintedSentAndExported) {
    const std::string unit = "--virtual-unit=" + (dir_ / "unit.json").string();
    const std::string m = Measurement("door.txt", 10, 22000);
    const std::string t = Write("flat.csv", "20,0\n20000,0\n");
    const std::string base = unit + " autoeq --measurement " + m + " --target " + t + " --channel 2 --bands 4 --range 40-8000";
    const std::string untouched = dvdsp::testing::RunCli(unit + " get eq 2 0").out;
    auto r = dvdsp::testing::RunCli(base + " --max-boost 3");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("band  1:"), std::string::npos) << r.out;
    const double before = Number(r.out, "Hz: "), after = Number(r.out, "RMS before, ");
    EXPECT_GT(before, 1.5) << r.out;
    EXPECT_LT(after, before / 2) << r.out;
    EXPECT_EQ(dvdsp::testing::RunCli(unit + " get eq 2 0").out, untouched) << "printing alone sends nothing";

    const std::string out = (dir_ / "door_eq.txt").string();
    r = dvdsp::testing::RunCli(base + " --export " + out);
    ASSERT_EQ(r.code, 0) << r.out;
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("Preamp: ", 0), 0u) << text;
    EXPECT_NE(text.find("Filter 4: ON PK Fc "), std::string::npos) << text;

    r = dvdsp::testing::RunCli(base + " --apply");
    ASSERT_EQ(r.code, 0) << r.out;
    // The first printed band is now the unit's band 1 of channel 2.
    const size_t at = r.out.find("band  1:");
    ASSERT_NE(at, std::string::npos);
    std::istringstream line(r.out.substr(at + 8));
    int freq = 0;
    std::string hz, dbText, qWord;
    double gain = 0, q = 0;
    line >> freq >> hz >> gain >> dbText >> qWord >> q;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%d %.2f %.1f\n", freq, q, gain);
    EXPECT_EQ(dvdsp::testing::RunCli(unit + " get eq 2 0").out, expected) << r.out;
}

TEST_F(CliAutoEq, AMeasurementShortOfTheRangeIsRefused) {
    const std::string unit = "--virtual-unit=" + (dir_ / "unit.json").string();
    const std::string m = Measurement("short.txt", 100, 10000);
    const std::string t = Write("flat.csv", "20,0\n20000,0\n");
    auto r = dvdsp::testing::RunCli(unit + " autoeq --measurement " + m + " --target " + t + " --channel 4");
    EXPECT_EQ(r.code, 5) << r.out;
    // Channel 4's high-pass at 3400 Hz clips the range.
    EXPECT_NE(r.out.find("the measurement covers 100 Hz to 9"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("not the range 3400 Hz to 10000 Hz"), std::string::npos) << r.out;
    EXPECT_EQ(dvdsp::testing::RunCli(unit + " autoeq --measurement " + m).code, 1);
    EXPECT_EQ(dvdsp::testing::RunCli(unit + " autoeq --measurement " + m + " --target " + t + " --max-boost 13").code, 1);
    EXPECT_EQ(dvdsp::testing::RunCli(unit + " autoeq --measurement " + m + " --target " + t + " --apply --export x").code, 1);
}

}  // namespace
