// The build's check of the layers' includes, run over a small tree of its own laid out as the
// sources are: it passes a tree whose layers include only what they stand on, and fails, naming
// the file and the include, where the core reaches the program, the framework the game, or a
// layer past its own a folder it may not.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The layers as the build gives them: the shared headers, the portable core, the platform layer,
// the framework, the game, and the program's entry point, which joins them.
const char kLayers[] =
    "include:|core/indie:include|core/os-cores/linux-core:include,core/indie|"
    "progs/framework:include,core/indie|progs/app:include,core/indie,progs/framework|"
    "progs/app/startup/main.cpp:include,core/indie,core/os-cores/linux-core,progs/framework,"
    "progs/app";

struct CheckRun {
    int status;
    std::string output;
};

class LayerOrderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/layer-order-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    void Write(const std::string &relative, const std::string &text) {
        fs::path path = fs::path(root_) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // Every layer including what it stands on, a header beside its includer, and headers of the
    // system and the libraries that no layer holds.
    void WriteLayeredTree() {
        Write("include/korva-types.h", "#pragma once\n");
        Write("core/indie/bitmap.h", "#pragma once\n#include \"korva-types.h\"\n#include <cstdint>\n");
        Write("core/os-cores/linux-core/app-shell.h",
              "#pragma once\n#include <SDL.h>\n#include \"bitmap.h\"\n");
        Write("progs/framework/managers/profile.h", "#pragma once\n#include \"bitmap.h\"\n");
        Write("progs/framework/managers/profile.cpp",
              "#include \"profile.h\"\n#include \"managers/profile.h\"\n#include \"korva-types.h\"\n");
        Write("progs/app/game/game.h", "#pragma once\n#include \"managers/profile.h\"\n");
        Write("progs/app/startup/main.cpp", "#include \"app-shell.h\"\n#include \"game/game.h\"\n"
                                            "#include \"managers/profile.h\"\n");
    }
    CheckRun Check() {
        std::string command = std::string("'") + KV_CMAKE_COMMAND + "' -DKV_LAYER_ROOT='" + root_ +
                              "' '-DKV_LAYERS=" + kLayers + "' -P '" + KV_LAYER_ORDER_SCRIPT +
                              "' 2>&1";
        CheckRun run{-1, ""};
        FILE *pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return run;
        char buffer[512];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.output.append(buffer, got);
        int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    std::string root_;
};

TEST_F(LayerOrderTest, PassesLayersThatIncludeWhatTheyStandOn) {
    WriteLayeredTree();
    CheckRun run = Check();
    EXPECT_EQ(0, run.status) << run.output;
}

TEST_F(LayerOrderTest, FailsOnAnIncludeAcrossTheLayersAndNamesIt) {
    struct Case {
        const char *what;
        const char *file; // written over the layered tree
        const char *text;
        const char *expected; // a line the report must hold
    };
    const Case cases[] = {
        {"the platform layer holding the program's entry point",
         "core/os-cores/linux-core/main.cpp", "#include \"game/game.h\"\n",
         "core/os-cores/linux-core/main.cpp: #include \"game/game.h\" reaches progs/app/ from "
         "core/os-cores/linux-core"},
        {"the platform layer reaching the framework", "core/os-cores/linux-core/app-shell.cpp",
         "# include \"managers/profile.h\"\n",
         "app-shell.cpp: # include \"managers/profile.h\" reaches progs/framework/"},
        {"the portable core reaching the platform layer", "core/indie/bitmap.cpp",
         "#include \"app-shell.h\"\n",
         "core/indie/bitmap.cpp: #include \"app-shell.h\" reaches core/os-cores/linux-core/ from "
         "core/indie"},
        {"the shared headers reaching the core", "include/korva-math.h", "#include \"bitmap.h\"\n",
         "include/korva-math.h: #include \"bitmap.h\" reaches core/indie/ from include"},
        {"the framework reaching the game", "progs/framework/managers/profile.cpp",
         "#include \"game/game.h\"\n",
         "profile.cpp: #include \"game/game.h\" reaches progs/app/ from progs/framework"},
        {"the game, outside its entry point, reaching the platform layer",
         "progs/app/startup/game-startup.cpp", "#include \"app-shell.h\"\n",
         "game-startup.cpp: #include \"app-shell.h\" reaches core/os-cores/linux-core/ from "
         "progs/app"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root_);
        WriteLayeredTree();
        Write(c.file, c.text);
        CheckRun run = Check();
        EXPECT_NE(0, run.status) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.expected)) << run.output;
    }
}

} // namespace
