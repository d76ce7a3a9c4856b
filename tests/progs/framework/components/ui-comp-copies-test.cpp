// What a copy of a component keeps: a clone (the edit mode's, a script's) lays out, places and
// draws as its source does, a component that inherits a template animates as the template does,
// and a component written to a UI file and read back is placed where it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap-sequence.h"
#include "bitmap.h"
#include "components/ui-comp-aligner.h"
#include "components/ui-comp-image.h"
#include "ui-comp-test-env.h"

namespace {

class UICompCopiesTest : public ::testing::Test {
  protected:
    // A sequence of three 8 x 8 frames, "ui/walk_*.png".
    void WriteWalk() {
        KVI_InstallBitmapSequenceLoaders(); // as pre-initialisation does
        for (int i = 0; i < 3; i++)
            ASSERT_TRUE(env.core.WriteImage("ui/walk_000" + std::to_string(i) + ".png", 8, 8,
                                            Rgba{(uint8_t)(80 * i), 0, 0, 255}));
    }

    // The component that the UI file's lines create in the set (the lines name it).
    UIComp *Run(const std::string &lines) {
        EXPECT_TRUE(env.Run(lines));
        return env.set.active;
    }

    // A template, made by the lines as the templates file makes it, then moved there.
    UIComp *Template(const std::string &lines) {
        UIComp *made = Run(lines);
        EXPECT_EQ(made, env.set.comps.back().get());
        env.host.templates.comps.push_back(std::move(env.set.comps.back()));
        env.set.comps.pop_back();
        env.set.active = nullptr;
        return made;
    }

    // n children of 40 x 40 under the aligner, named "<aligner>_c<i>".
    void Children(UIComp *aligner, int n) {
        for (int i = 0; i < n; i++) {
            UIComp *child = env.Create(
                "RECTANGLE", (std::string(aligner->GetName()) + "_c" + std::to_string(i)).c_str());
            child->SetScreen(aligner->GetScreen());
            child->SetParent(aligner);
            child->SetSize(40.0f, 40.0f);
        }
    }

    // Four children of 40 laid out by the aligner, which has room for them in one row of 160 only
    // when it adds no padding: they stand a quarter of its width apart.
    void ExpectFourInOneRow(UIComp *aligner) {
        SCOPED_TRACE(aligner->GetName());
        Children(aligner, 4);
        aligner->UpdateSize();
        aligner->Draw();
        for (int i = 0; i < 4; i++) {
            std::string child = std::string(aligner->GetName()) + "_c" + std::to_string(i);
            Vector3 at = env.set.FindComp(child.c_str())->GetPosition();
            EXPECT_FLOAT_EQ(-0.375f + 0.25f * (float)i, at.x) << child;
            EXPECT_FLOAT_EQ(0.0f, at.y) << child;
        }
    }

    // Takes the component out of the set (and frees it), as a UI set that is thrown away does.
    void Drop(UIComp *comp) {
        for (size_t i = 0; i < env.set.comps.size(); i++) {
            if (env.set.comps[i].get() == comp) {
                env.set.comps.erase(env.set.comps.begin() + (long)i);
                break;
            }
        }
        if (env.set.active == comp)
            env.set.active = nullptr;
    }

    // The frame the image hands to the renderer when drawn.
    int DrawnFrame(UIComp *image) {
        env.recorder.Clear();
        image->Draw();
        int call = FindCall(env.recorder.Calls(), "SetBitmapFrame");
        EXPECT_GE(call, 0) << image->GetName() << " drew no bitmap";
        return call < 0 ? -1 : (int)env.recorder.Calls()[call].numbers.at(0);
    }

    // The lines a component writes after its CreateComp line.
    static std::string Settings(UIComp *comp) {
        std::string lines = ExportedLines(comp);
        return lines.substr(lines.find('\n') + 1);
    }

    UICompTestEnv env;
};

TEST_F(UICompCopiesTest, AClonedAlignerLaysOutItsChildrenAsItsSourceDoes) {
    // Four children of 40 fit a row of 160 only without padding.
    UIComp *row = Run("CreateComp ('Aligner', 'row')"
                      "SetProperty ('scale_type', 'ACTUAL_SIZE')"
                      "SetProperty ('aligner.area_width', 160)"
                      "SetProperty ('aligner.area_height', 100)"
                      "SetProperty ('aligner.min_padding', 0)");
    env.OnScreen(row, true);
    UIComp *copy = env.set.Add(row->Clone("row_1"));
    copy->SetScreen(row->GetScreen());
    for (UIComp *aligner : {row, copy})
        ExpectFourInOneRow(aligner);
    EXPECT_EQ(Settings(row), Settings(copy)) << "the clone writes the source's settings";
}

TEST_F(UICompCopiesTest, AnAlignerThatInheritsATemplateLaysOutAsTheTemplateSays) {
    Template("CreateComp ('Aligner', 'Row')"
             "SetProperty ('scale_type', 'ACTUAL_SIZE')"
             "SetProperty ('aligner.area_width', 160)"
             "SetProperty ('aligner.area_height', 100)"
             "SetProperty ('aligner.min_padding', 0)"
             "SetProperty ('aligner.fixed_num_rows', 1)");
    UIComp *row = Run("CreateComp ('Aligner', 'row')"
                      "SetProperty ('inherit', 'Row')");
    EXPECT_EQ("CreateComp (\"Aligner\", \"row\");\n"
              "SetProperty (\"inherit\", \"Row\");\n",
              ExportedLines(row))
        << "all it has is the template's";
    env.OnScreen(row, true);
    ExpectFourInOneRow(row);
}

TEST_F(UICompCopiesTest, AClonedImageHoldsTheSameFrame) {
    WriteWalk();
    UIComp *walk = Run("CreateComp ('Image', 'walk')"
                       "SetProperty ('cache_mode', 'PRELOAD')"
                       "SetProperty ('image.bitmap', 'ui/walk_*.png', 2)");
    UIComp *copy = env.set.Add(walk->Clone("walk_1"));
    for (UIComp *image : {walk, copy}) {
        SCOPED_TRACE(image->GetName());
        image->Update(0.25f);
        EXPECT_EQ(2, DrawnFrame(image));
    }
    EXPECT_EQ(Settings(walk), Settings(copy));
    EXPECT_NE(std::string::npos,
              Settings(copy).find("SetProperty (\"image.bitmap\", \"ui/walk_*.png\", 2);\n"));
}

TEST_F(UICompCopiesTest, AnImageThatInheritsATemplateAnimatesAsTheTemplateAndIsSavedSo) {
    WriteWalk();
    struct Case {
        const char *template_lines; // set on the template "Spin" of the walk
        const char *own_lines;      // set on the image after it inherits
    };
    const Case cases[] = {
        {"SetProperty ('image.anim_mode', 'PINGPONG')"
         "SetProperty ('image.anim_loop_time', 0.5)"
         "SetProperty ('image.anim_pause_time', 0.25)",
         ""},
        {"SetProperty ('image.anim_loop_time', 0.3)", ""},
        {"SetProperty ('image.bitmap', 'ui/walk_*.png', 2)", ""},
        // Held on another frame of the template's bitmap.
        {"SetProperty ('image.bitmap', 'ui/walk_*.png', 2)",
         "SetProperty ('image.bitmap', 'ui/walk_*.png', 1)"},
        {"SetProperty ('image.anim_loop_time', 0.3)",
         "SetProperty ('image.bitmap', 'ui/walk_*.png', 1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.template_lines) + " / " + c.own_lines);
        env.set.comps.clear();
        env.set.active = nullptr;
        env.host.templates.comps.clear();
        UIComp *spin = Template("CreateComp ('Image', 'Spin')"
                                "SetProperty ('cache_mode', 'PRELOAD')"
                                "SetProperty ('image.bitmap', 'ui/walk_*.png')" +
                                std::string(c.template_lines));

        UIComp *image = Run("CreateComp ('Image', 'walker')"
                            "SetProperty ('inherit', 'Spin')" +
                            std::string(c.own_lines));
        // The frames it shows, step by step, and those of the template itself.
        std::vector<int> shown, spun;
        for (int step = 0; step < 12; step++) {
            spin->Update(0.07f);
            image->Update(0.07f);
            spun.push_back(DrawnFrame(spin));
            shown.push_back(DrawnFrame(image));
        }
        if (!c.own_lines[0]) {
            EXPECT_EQ(spun, shown);
        }

        // Saved and read back, it shows the same frames.
        std::string lines = ExportedLines(image);
        Drop(image);
        UIComp *again = Run(lines);
        std::vector<int> shown_again;
        for (int step = 0; step < 12; step++) {
            again->Update(0.07f);
            shown_again.push_back(DrawnFrame(again));
        }
        EXPECT_EQ(shown, shown_again) << lines;
    }
}

TEST_F(UICompCopiesTest, AScreenPlacedComponentWithoutAParentIsSavedAndReadBackScreenPlaced) {
    // As the level screens do: the selector has no parent in the file and is hung on the chosen
    // level at run time, offset in screen units.
    Run("CreateComp ('Image', 'Level_1')"
        "SetProperty ('position', 0.5, 0.5)");
    UIComp *level = env.set.FindComp("Level_1");
    UIComp *selector = Run("CreateComp ('Image', 'Selector')"
                           "SetProperty ('position_type', 'RELATIVE_TO_SCREEN')"
                           "SetProperty ('position', 0.01, 0.02)");
    Vector2 parentless = selector->GetStaticPosition();
    std::string lines = ExportedLines(selector);
    EXPECT_EQ(UICOMP_POSITION_RELATIVE_TO_SCREEN, selector->GetPositionType())
        << "saving leaves the component as it is";

    Drop(selector);
    UIComp *again = Run(lines);
    EXPECT_EQ(UICOMP_POSITION_RELATIVE_TO_SCREEN, again->GetPositionType()) << lines;
    Vector2 read_back = again->GetStaticPosition();
    EXPECT_FLOAT_EQ(parentless.x, read_back.x);
    EXPECT_FLOAT_EQ(parentless.y, read_back.y);
    again->SetParent(level);
    Vector2 hung = again->GetStaticPosition(), at = level->GetStaticPosition();
    EXPECT_FLOAT_EQ(at.x + 0.01f * 1024.0f, hung.x);
    EXPECT_FLOAT_EQ(at.y + 0.02f * 768.0f, hung.y);
}

} // namespace
