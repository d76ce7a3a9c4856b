/*
 * Builds the shared request with every byte zero, so that Get has defined contents before the
 * first Take.
 */
#include "managers/display-request.h"

#include <string.h>

DisplayRequest g_DisplayRequest;

DisplayRequest::DisplayRequest() { memset(&params_, 0, sizeof(params_)); }
