#include "bitmap-test-env.h"

#include <cstdio>
#include <filesystem>
#include <thread>

#include "config.h"
#include "core-state.h"
#include "engine-database.h"
#include "image-loader.h"
#include "korva-names.h"
#include "threads.h"

bool TimedRenderer::LoadBitmap(KvBitmap *bitmap) {
    // Time passes before the hook runs, so with upload_ms at 5 and the clock at 0, on_load already
    // sees 5.
    if (clock_ && upload_ms > 0.0)
        clock_->AdvanceMs(upload_ms);
    if (on_load)
        on_load(bitmap);
    return RecordingRenderer::LoadBitmap(bitmap);
}

BitmapTestEnv::BitmapTestEnv() : renderer(&clock) {
    KVI_ResetState(nullptr);
    KVI_CreateCoreMutexes();
    KVI_SetMainThread();
    program.Install();
    KVI_LoadProgram();
    kv->AddSearchPath("res://", true);
    KVI_SetRendImp(&renderer);
    kv_state.renderer_ready = true;
    kv_state.image_loader = CreateImageLoaderImpPortable();
    log.reset(new RecordingLog());
}

BitmapTestEnv::~BitmapTestEnv() {
    log.reset();
    // The renderer is a member and dies after this body, so the core must drop its pointer first.
    KVI_SetRendImp(nullptr);
    // Frees what the table still holds, so each test ends without leaks.
    KVI_ResetState(nullptr);
    KVI_FreeCoreMutexes();
    TestProgram::InstallNone();
}

bool BitmapTestEnv::WriteImage(const std::string &relative, int width, int height,
                               Rgba colour) const {
    return WriteImageFile(tree.ResPath(relative), width, height, colour);
}

bool BitmapTestEnv::Configure(const std::string &application_attributes) {
    KVI_GetDeviceInfo()->platform_id = KV_PLATFORM_LINUX;
    // The registry keeps a file it has read, so without this the new text would go unseen.
    KVI_FreeDataMan(nullptr, "res://prog.xml");
    bool written =
        tree.WriteRes("prog.xml", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
                                  "\t<array id=\"PARAMETERS\">\n\t\t<node id=\"APPLICATION\" " +
                                      application_attributes +
                                      " />\n\t</array>\n\t<array id=\"VARIANTS\">\n"
                                      "\t\t<node id=\"LINUX\" />\n\t</array>\n</root>\n");
    return written && KVI_ReadProgramConfig();
}

bool BitmapTestEnv::WriteManifest(const std::string &relative, const std::string &nodes) const {
    KVI_FreeDataMan(nullptr, ("res://" + relative).c_str());
    return tree.WriteRes(relative, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
                                   "\t<array id=\"BITMAPS\">\n" +
                                       nodes + "\t</array>\n</root>\n");
}

void BitmapTestEnv::OnLoaderThread(const std::function<void()> &work) {
    std::thread loader(work);
    loader.join();
}
