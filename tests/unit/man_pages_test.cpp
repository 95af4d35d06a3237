// The manual pages against the programs: every option that `zader --help` and
// `zader-sim --help` list is documented in the OPTIONS of zader(6) and zader-sim(6),
// and every option documented there is one the help lists (--help and --version
// aside, which the pages name and the usage need not).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

using Options = std::set<std::string>;

// Every --word of `text`.
Options OptionsIn(const std::string& text) {
    static const std::regex kOption("--[a-z][a-z0-9-]*[a-z0-9]");
    Options found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kOption);
         it != std::sregex_iterator(); ++it) {
        found.insert(it->str());
    }
    return found;
}

// What `program --help` prints on standard output.
std::string HelpOf(const std::filesystem::path& program) {
    std::string text;
    FILE* pipe = popen(("'" + program.string() + "' --help 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return text;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        text.append(buffer, got);
    }
    pclose(pipe);
    return text;
}

// The OPTIONS section of a manual page, with roff's \- read as a hyphen.
std::string OptionsSectionOf(const std::filesystem::path& page) {
    std::ifstream file(page);
    std::stringstream whole;
    whole << file.rdbuf();
    std::string text = whole.str();
    const size_t start = text.find("\n.SH OPTIONS\n");
    if (start == std::string::npos) {
        return "";
    }
    const size_t end = text.find("\n.SH ", start + 1);
    text = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    for (size_t at = 0; (at = text.find("\\-", at)) != std::string::npos;) {
        text.replace(at, 2, "-");
    }
    return text;
}

std::string Joined(const Options& options) {
    std::string text;
    for (const std::string& option : options) {
        text += option + " ";
    }
    return text;
}

class ManPage : public ::testing::TestWithParam<const char*> {};

TEST_P(ManPage, DocumentsTheOptionsTheHelpLists) {
    const std::string name = GetParam();
    const std::filesystem::path program =
        std::filesystem::path(ZADER_SIM_PATH).parent_path() / name;
    if (!std::filesystem::exists(program)) {
        GTEST_SKIP() << name << " is not built here";
    }
    Options listed = OptionsIn(HelpOf(program));
    Options documented = OptionsIn(
        OptionsSectionOf(std::filesystem::path(ZADER_SOURCE_DIR) / "docs" / "man" / (name + ".6")));
    ASSERT_FALSE(listed.empty()) << name << " --help lists no option";
    for (const char* always : {"--help", "--version"}) {
        EXPECT_EQ(documented.erase(always), 1u) << name << "(6) does not document " << always;
        listed.erase(always);
    }
    EXPECT_EQ(Joined(documented), Joined(listed))
        << "the OPTIONS of " << name << "(6), then what " << name << " --help lists";
}

INSTANTIATE_TEST_SUITE_P(, ManPage, ::testing::Values("zader", "zader-sim"), [](const auto& info) {
    return std::string(info.param) == "zader" ? "Zader" : "ZaderSim";
});

}  // namespace
