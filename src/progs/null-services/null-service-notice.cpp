/*
 * Writes a notice's text to the log at most once, even when several threads ask together.
 */
#include "null-service-notice.h"

#include "korva-interface.h"

void NullServiceNotice::Say() {
    // kv is tested first, so a call made before it is set does not use up the one line; exchange
    // then lets a single caller through.
    if (!kv || said_.exchange(true))
        return;
    kv->Log(KV_LOG_INFO, "%s\n", text_);
}
