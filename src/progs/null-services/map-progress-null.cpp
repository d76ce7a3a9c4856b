// The world map's progress until the map screens are built: the statistics of a level's cell and
// the unlock keys the game sets are dropped, and nothing is reloaded when a profile becomes
// active. Installed before the program starts.
#include "game/map-progress.h"
#include "null-service-notice.h"

namespace {

NullServiceNotice notice("MapProgress: the world map's progress is not built in this program; "
                         "cell statistics and unlock keys are not kept.");

class NullMapProgress : public MapProgress {
  public:
    NullMapProgress() { SetMapProgress(this); }
    void AddToAvatarCellStat(const char *, int) override { notice.Say(); }
    void SetAvatarCellStat(const char *, int) override { notice.Say(); }
    void TriggerUnlock(const char *) override { notice.Say(); }
    void LoadProgress() override { notice.Say(); }
};

NullMapProgress null_map_progress;

} // namespace
