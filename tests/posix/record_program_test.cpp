// fernwartung-record as a technician runs it, against fernwartung-sim on its
// pseudo-terminal: take a record, load it into a second simulator, take it
// again, compare, print; and what a mistyped command gets.
#include "support/service_process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int START_PATIENCE_MS = 5000;

class RecordProgram : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fw-record-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        write("fernwartung.ini", "1\n\n\n\n");
    }
    void TearDown() override {
        stopSimulator();
        fs::remove_all(dir);
    }

    void write(const std::string& name, const std::string& bytes) { std::ofstream(dir / name, std::ios::binary) << bytes; }
    std::string read(const std::string& name) { return test::fileText(dir / name); }

    // The simulator runs in a folder of its own (its out and err there), its
    // COM1 link in ours.
    void startSimulator(const std::vector<std::string>& options) {
        std::vector<std::string> args{"--dir", dir.string()};
        args.insert(args.end(), options.begin(), options.end());
        fs::create_directories(dir / "sim");
        sim.start(FERNWARTUNG_SIM_BIN, dir / "sim", args);
        ASSERT_TRUE(test::awaitTrue([&] { return fs::is_symlink(dir / "COM1"); }, START_PATIENCE_MS))
            << "no COM1 link from the simulator";
    }
    void stopSimulator() {
        if (sim.pid <= 0) return;
        sim.stop(START_PATIENCE_MS);
        // The next simulator makes its own link.
        fs::remove(dir / "COM1");
    }

    // Runs it in the folder, standard input at its end; the exit code, with
    // its output in out and err.
    int run(const std::string& args) {
        const std::string command =
            "cd '" + dir.string() + "' && '" FERNWARTUNG_RECORD_BIN "' " + args + " </dev/null >out 2>err";
        const int status = std::system(command.c_str());
        out = read("out");
        err = read("err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir;
    test::ServiceProcess sim;
    std::string out, err;
};

TEST_F(RecordProgram, TakeLoadTakeAgainCompareAndPrint) {
    startSimulator({"--model", "5", "--firmware", "18", "--device-name", "Freibad"});
    ASSERT_EQ(run("take first.txt"), 0) << err;
    EXPECT_NE(out.find("Einstellungen von Freibad (KRT04VEL, Firmware 18) in first.txt"), std::string::npos) << out;
    EXPECT_NE(out.find("Konvent. Heizung: 17 von 17 Einstellungen"), std::string::npos) << out;
    const std::string first = read("first.txt");
    EXPECT_EQ(first.rfind("Fernwartung Einstellungsprotokoll\nGerätename: Freibad\nModell: 5 KRT04VEL\n", 0), 0u);
    stopSimulator();

    // Another model named on the command line: the record wins.
    startSimulator({"--record", (dir / "first.txt").string(), "--model", "6"});
    ASSERT_EQ(run("take second.txt"), 0) << err;
    stopSimulator();
    EXPECT_EQ(run("compare first.txt second.txt"), 0) << out << err;
    EXPECT_EQ(out, "");

    std::string changed = read("second.txt");
    const std::string from = "Konvent. Heizung > Badtemperatur: 26.0 °C";
    ASSERT_NE(changed.find(from), std::string::npos);
    changed.replace(changed.find(from), from.size(), "Konvent. Heizung > Badtemperatur: 28.5 °C");
    changed.replace(changed.find("Firmware: 18"), 12, "Firmware: 19");
    write("changed.txt", changed);
    EXPECT_EQ(run("compare first.txt changed.txt"), 1);
    EXPECT_EQ(out, "Konvent. Heizung > Badtemperatur: 26.0 °C -> 28.5 °C\n");
    EXPECT_EQ(err, "Achtung: verschiedene Firmware (18 / 19)\n");

    EXPECT_EQ(run("html first.txt"), 0);
    EXPECT_EQ(out.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(out.find("<td>Badtemperatur</td><td>26.0 °C</td>"), std::string::npos);
    EXPECT_EQ(out.find("http"), std::string::npos) << "nothing fetched";
    EXPECT_EQ(run("html first.txt changed.txt"), 0);
    EXPECT_NE(out.find("<td>Konvent. Heizung &gt; Badtemperatur</td><td>26.0 °C</td><td>28.5 °C</td>"),
              std::string::npos);
}

TEST_F(RecordProgram, UsageAndUnreadableRecords) {
    write("broken.txt", "Fernwartung Einstellungsprotokoll\nModell: 4\nFirmware: 20\n\n[Rohwerte]\nRegister 3 0x1\n");
    struct Case {
        std::string args;
        int code;
        std::string inErr;
    };
    const Case cases[] = {
        {"", 2, "Aufruf:"},
        {"tkae x.txt", 2, "Fehler: \"tkae\" ist nicht erlaubt!"},
        {"compare only-one.txt", 2, "Aufruf:"},
        {"compare none.txt broken.txt", 2, "kann none.txt nicht lesen"},
        {"html broken.txt", 2, "broken.txt: Zeile 6: Doppelpunkt fehlt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run(c.args), c.code);
        EXPECT_NE(err.find(c.inErr), std::string::npos) << err;
    }
    // No controller: the terminal's own message on standard error, no record.
    write("fernwartung.ini", "9\n\n\n\n");
    EXPECT_EQ(run("take none.txt"), 1);
    EXPECT_NE(err.find("keine gültige Portnummer"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "none.txt"));
}

}  // namespace
