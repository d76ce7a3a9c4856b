// World files: the input is a world file and, after a line "=== ammos.xml ===", the ammunition
// catalogue (without that line a fixed catalogue is used). Both are laid into a temporary
// resource tree that also holds a few actor files of each kind. The world is loaded and run for
// 30 frames, saved, loaded again and saved again; the catalogue is asked for its shapes, and a
// preview of the world is loaded and drawn. Box2D's assertions stay compiled in, so anything it
// cannot take ends the run as a crash, and so does a save that differs from the one before it
// once the world has been through a save (the order of the lines within an array aside).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bitmap.h"
#include "data-man.h"
#include "file-system.h"
#include "fuzz-files.h"
#include "fuzz-limits.h"
#include "fuzz-tree.h"
#include "korva-interface.h"
#include "physics/actor-behavior.h"
#include "physics/actor-material.h"
#include "physics/physics-manager.h"
#include "physics/shape-cache.h"
#include "physics/world-preview.h"
#include "sound-record.h"
#include "temp-tree.h"

namespace {

const char kSeparator[] = "=== ammos.xml ===\n";
const char kWorld[] = "levels/fuzz.xml";

// The reader passes over the first two elements, the declaration and the root.
#define XML_START "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"

const char kDefaultAmmos[] = XML_START "<array id=\"ammos\">\n"
                                       " <node id=\"rock\" actor=\"actors/ammo-rock.xml\" />\n"
                                       " <node id=\"bomb\" actor=\"actors/ammo-bomb.xml\" />\n"
                                       "</array>\n</root>\n";

const char kMaterials[] = XML_START "<array id=\"wood\">\n"
                                    " <node id=\"density\" value=\"1\" />\n"
                                    " <node id=\"hit_points\" value=\"40\" />\n"
                                    " <node id=\"damage_threshold\" value=\"0.5\" />\n"
                                    "</array>\n"
                                    "<array id=\"steel\">\n"
                                    " <node id=\"density\" value=\"4\" />\n"
                                    " <node id=\"friction\" value=\"0.4\" />\n"
                                    "</array>\n"
                                    "</root>\n";

std::string ActorFile(const std::string &info, const std::string &geometry) {
    return XML_START "<array id=\"info\">\n" + info + "</array>\n" + geometry + "</root>\n";
}

std::string Info(const char *id, const char *value) {
    return std::string(" <node id=\"") + id + "\" value=\"" + value + "\" />\n";
}

const std::string kBox = "<array id=\"polygon\">\n <node x=\"-15\" y=\"-15\" />\n"
                         " <node x=\"15\" y=\"-15\" />\n <node x=\"15\" y=\"15\" />\n"
                         " <node x=\"-15\" y=\"15\" />\n</array>\n";
const std::string kCircle =
    "<array id=\"circle\">\n <node id=\"radius\" value=\"12\" />\n</array>\n";
const std::string kGround = "<array id=\"chain\">\n <node x=\"-900\" y=\"0\" />\n"
                            " <node x=\"0\" y=\"40\" />\n <node x=\"900\" y=\"0\" />\n</array>\n";

// The actor files of the tree: each kind of geometry, body type, layer and the flags that make
// joints, sensors, patrols and forcefields.
std::map<std::string, std::string> ActorFiles() {
    std::string wood = Info("material", "wood") + Info("bitmap", "actors/gfx/a.png");
    return {
        {"actors/wood-box.xml", ActorFile(wood + Info("type", "DYNAMIC"), kBox)},
        {"actors/steel-ball.xml",
         ActorFile(Info("material", "steel") + Info("type", "DYNAMIC"), kCircle)},
        {"actors/terrain-blue-ground.xml",
         ActorFile(wood + Info("type", "STATIC") + Info("tags", "IMMORTAL"), kGround)},
        {"actors/terrain-green-ground.xml", ActorFile(wood + Info("type", "STATIC"), kGround)},
        {"actors/deco-cloud.xml",
         ActorFile(wood + Info("type", "DYNAMIC") + Info("layer", "BACKGROUND"), kCircle)},
        {"actors/wood-sign.xml",
         ActorFile(wood + Info("type", "KINEMATIC") + Info("layer", "FOREGROUND"), kBox)},
        {"actors/enemy-walker.xml",
         ActorFile(wood + Info("type", "DYNAMIC") +
                       Info("tags", "REQUIRED_TARGET,MOVE_LEFT_RIGHT,FORCEFIELD") +
                       Info("behavior_const_float", "2"),
                   kBox)},
        {"actors/wood-rotor.xml",
         ActorFile(wood + Info("type", "DYNAMIC") +
                       Info("tags", "ROTATE,ROTATE_FREE,ATTACHED_TO_WORLD,NO_GRAVITY"),
                   kBox)},
        {"actors/wood-sensor.xml",
         ActorFile(wood + Info("type", "DYNAMIC") + Info("tags", "SENSOR,MOVE_UP_DOWN"), kCircle)},
        {"actors/ammo-rock.xml", ActorFile(Info("material", "steel") + Info("type", "DYNAMIC") +
                                               Info("tags", "AMMO,BULLET"),
                                           kCircle)},
        {"actors/ammo-bomb.xml",
         ActorFile(wood + Info("type", "DYNAMIC") + Info("tags", "AMMO"), kCircle)},
    };
}

// Sounds and drawing are handles and calls that go nowhere, as the bitmaps are.
KvSound g_sound;
int32_t g_time = 0;

KvSound *AnySound(const char *) { return &g_sound; }
void ReleaseSound(KvSound *) {}
int32_t GetTime() { return g_time; }
void NoTransform(const Matrix4 *) {}
void NoPop() {}
void NoFloat(float) {}
void NoColour(float, float, float) {}
void NoBlend(KvBlendMode) {}
void NoQuad(KvBitmap *, const KvVertex *) {}
void NoLine(float, float, float, float) {}
float NoDepth() { return 0.0f; }
int NoScissor(int, int, int, int) { return 1; }
void NoFrame(KvBitmap *, int) {}
void NoBitmapDraw(KvBitmap *, float, float, float, float) {}
void NoTextAlign(KvTextAlign) {}
void NoTextTransform(float, float, float) {}
float NoText(KvFont *, float, float, const char *, ...) { return 0.0f; }
int32_t NoKey(int) { return 0; }

TempTree *g_tree = nullptr;
ActorBehavior g_default("DEFAULT");

void Setup() {
    static KvInterface table;
    fuzz_tree::FillTable(&table);
    table.LoadSound = AnySound;
    table.GetSound = AnySound;
    table.ReleaseSound = ReleaseSound;
    table.GetTime = GetTime;
    table.PushTransform = NoTransform;
    table.PopTransform = NoPop;
    table.SetAlpha = NoFloat;
    table.SetColor = NoColour;
    table.SetBlend = NoBlend;
    table.DrawQuad = NoQuad;
    table.DrawLine = NoLine;
    table.GetDepth = NoDepth;
    table.PushScissorRectangle = NoScissor;
    table.PopScissorRectangle = NoPop;
    // What the behaviours' drawing and previews use.
    table.SetBitmapFrame = NoFrame;
    table.DrawBitmapRS = NoBitmapDraw;
    table.SetTextAlign = NoTextAlign;
    table.SetTextTransform = NoTextTransform;
    table.DrawText = NoText;
    table.GetKeyState = NoKey;
    kv = &table;
    g_tree = fuzz_tree::MakeTree();
    bool ok = g_tree->WriteRes("materials.xml", kMaterials);
    for (const auto &file : ActorFiles())
        ok = ok && g_tree->WriteRes(file.first, file.second);
    if (!ok)
        abort();
}

// The lines of each array, sorted: the order within an array is the one thing a save may change.
std::vector<std::string> Normalised(const std::string &text) {
    std::vector<std::string> out;
    std::vector<std::string> block;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.rfind("  <node ", 0) == 0) {
            block.push_back(line);
            continue;
        }
        std::sort(block.begin(), block.end());
        out.insert(out.end(), block.begin(), block.end());
        block.clear();
        out.push_back(line);
    }
    std::sort(block.begin(), block.end());
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

std::string SaveAndRead(PhysicsManager *manager, const char *name) {
    if (!manager->SaveWorld(name))
        abort(); // the tree is writable: a save must succeed
    return TempTree::Read(g_tree->UserPath(std::string(name).substr(strlen("user://"))));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (fuzz_limits::Skipped(size, 1u << 16))
        return 0;
    if (g_tree == nullptr)
        Setup();

    std::string world;
    std::string ammos = kDefaultAmmos;
    fuzz_tree::SplitInput(data, size, kSeparator, &world, &ammos);
    if (!g_tree->WriteRes(kWorld, world) || !g_tree->WriteRes("ammos.xml", ammos))
        abort();
    g_DataMan.UnloadDatabase("ammos.xml");

    {
        PhysicsManager manager;
        manager.LoadWorld(kWorld);
        for (int frame = 0; frame < 30; frame++) {
            g_time += 16;
            manager.Update(1.0f / 60.0f);
        }
        SaveAndRead(&manager, "user://first.xml");
        manager.LoadWorld("user://first.xml");
        std::string second = SaveAndRead(&manager, "user://second.xml");
        manager.LoadWorld("user://second.xml");
        std::string third = SaveAndRead(&manager, "user://third.xml");
        if (Normalised(second) != Normalised(third))
            abort();

        // The level's list names ammunition ids separated by commas.
        OwnedString first_ammo = OwnedString(manager.GetAmmos()).GetToken(0, ",");
        g_ShapeCache.GetAmmoShape(first_ammo.CStr());
        DataManArray *catalogue = g_DataMan.GetArray("ammos.xml", "ammos");
        for (int i = 0; catalogue != nullptr && i < catalogue->GetNodeCount() && i < 8; i++)
            g_ShapeCache.GetAmmoShape(catalogue->GetNodeByIndex(i)->GetId());
        g_ShapeCache.PreloadAmmoShapes();
        manager.DestroyWorld();
    }
    {
        WorldPreview preview;
        preview.Load(kWorld);
        preview.Draw(Vector2(100.0f, 100.0f), 300.0f, 200.0f);
        preview.Draw(Vector2(0.0f, 0.0f), 0.0f, 0.0f);
    }

    // Every input starts from the same shapes and materials: nothing is left holding them now.
    g_ShapeCache.ReleaseHeldBitmaps();
    g_ShapeCache.DeleteAll();
    ActorMaterial::DeleteAll();
    return 0;
}
