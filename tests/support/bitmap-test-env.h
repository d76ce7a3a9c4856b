// A core made ready for the bitmap and upload-queue tests: a temporary resource tree searched
// through "res://", the core state reset with its mutexes, the test thread as the frame thread,
// a program record that counts references, a ready recording renderer whose uploads can take
// time on the injected clock, and a recording log. Build one per test on the test thread; other
// threads may use the core while it lives.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bitmap.h"
#include "recording-log.h"
#include "recording-renderer.h"
#include "temp-tree.h"
#include "test-bitmap.h"
#include "test-clock.h"
#include "test-program.h"

// Uploads advance the injected clock by upload_ms, and on_load runs inside each upload.
class TimedRenderer : public kvtest::RecordingRenderer {
  public:
    explicit TimedRenderer(TestClock *clock) : clock_(clock) {}
    bool LoadBitmap(KvBitmap *bitmap) override;

    double upload_ms = 0.0;
    std::function<void(KvBitmap *)> on_load;

  private:
    TestClock *clock_;
};

class BitmapTestEnv {
  public:
    BitmapTestEnv();
    ~BitmapTestEnv();
    BitmapTestEnv(const BitmapTestEnv &) = delete;
    BitmapTestEnv &operator=(const BitmapTestEnv &) = delete;

    // An image of one colour at res://<relative>, PNG, TGA or JPEG by the name's ending; false
    // when it could not be written.
    bool WriteImage(const std::string &relative, int width, int height, Rgba colour) const;
    // Makes the configuration read a prog.xml whose APPLICATION node carries these attributes
    // (features="..." manifest="..."), as pre-initialisation does.
    bool Configure(const std::string &application_attributes);
    // An engine XML file at res://<relative> holding one array with the given node lines; any
    // database an earlier test cached under that name is dropped.
    bool WriteManifest(const std::string &relative, const std::string &nodes) const;

    // Runs the function on a thread of its own (a loader thread) and waits for it.
    static void OnLoaderThread(const std::function<void()> &work);

    TempTree tree;
    TestClock clock;
    TestProgram program;
    TimedRenderer renderer;
    std::unique_ptr<RecordingLog> log;
};
