// The settings of res://prog.xml and res://developer.xml: the name of every attribute that the
// core, the platform layer, the framework and the game read there, written once, with the node it
// is read from and its default. The README's list of settings is this table, and a test keeps the
// two and the code's reads together. Constants only; any thread.
#pragma once

// Where a setting is read. APPLICATION and DEVELOPER are nodes of prog.xml's PARAMETERS array
// (developer.xml's DEVELOPER node replaces prog.xml's whole); "variant" is the build variant's
// node of the VARIANTS array (LINUX/LARGE, else LINUX); a product value is read from the variant,
// else from APPLICATION, whenever the code asks for it; SCREENSHOTS is an array of developer.xml
// with a node for each screenshot size.
const char KV_SETTING_NODE_APPLICATION[] = "APPLICATION";
const char KV_SETTING_NODE_DEVELOPER[] = "DEVELOPER";
const char KV_SETTING_NODE_VARIANT[] = "variant";
const char KV_SETTING_NODE_PRODUCT[] = "variant, else APPLICATION";
const char KV_SETTING_NODE_SCREENSHOTS[] = "SCREENSHOTS";

// --- The program's identity and configuration (APPLICATION; the first ones also in the variant)
const char KV_SETTING_PROGRAM_ID[] = "program_id";
const char KV_SETTING_NAME[] = "name";
const char KV_SETTING_DEVELOPER[] = "developer";
const char KV_SETTING_VERSION[] = "version";
const char KV_SETTING_LOCALE[] = "locale";
const char KV_SETTING_FPS_LIMIT[] = "fps_limit";
const char KV_SETTING_FEATURES[] = "features";
const char KV_SETTING_CONTROL_INTERFACES[] = "control_interfaces";
const char KV_SETTING_REFERENCE_RESOLUTION[] = "reference_resolution";
const char KV_SETTING_PACKAGES[] = "packages";
const char KV_SETTING_MANIFEST[] = "manifest";

// --- The developer's settings (DEVELOPER)
const char KV_SETTING_DEVELOPER_MODE[] = "developer_mode";
const char KV_SETTING_LOGGING[] = "logging";
const char KV_SETTING_LOGGING_LIMIT_MB[] = "logging_limit_mb";
const char KV_SETTING_LOGGING_VERBOSE_LEVEL[] = "logging_verbose_level";
const char KV_SETTING_CONSOLE[] = "console";
const char KV_SETTING_CONSOLE_TOGGLE_KEY[] = "console_toggle_key";
const char KV_SETTING_DEVELOPER_PACKAGES[] = "developer_packages";

// --- The build variant (variant)
const char KV_SETTING_RENDERER_IMPLEMENTATION[] = "renderer_implementation";
const char KV_SETTING_SOUND_IMPLEMENTATION[] = "sound_implementation";
const char KV_SETTING_INPUT_IMPLEMENTATIONS[] = "input_implementations";
const char KV_SETTING_RESOLUTIONS[] = "resolutions";
const char KV_SETTING_ADDON_PACKAGES[] = "addon_packages";
// Kept for old files: each is reported with what replaces it.
const char KV_SETTING_INPUT_IMPLEMENTATION[] = "input_implementation";
const char KV_SETTING_MUSIC_FORMAT[] = "music_format";
const char KV_SETTING_SOUND_FX_FORMAT[] = "sound_fx_format";
const char KV_SETTING_PROGRAM_LIBRARY[] = "program_library";

// --- Product values (variant, else APPLICATION)
const char KV_SETTING_FIRST_SCREEN_IMAGES[] = "first_screen_images";
const char KV_SETTING_LOADER_BM[] = "loader_bm";
const char KV_SETTING_SCRIPT_TIME_LIMIT_MS[] = "script_time_limit_ms";
const char KV_SETTING_SCRIPT_MEMORY_LIMIT_MB[] = "script_memory_limit_mb";
const char KV_SETTING_QUIT_ANSWER_DEADLINE_MS[] = "quit_answer_deadline_ms";
const char KV_SETTING_QUIT_END_DEADLINE_MS[] = "quit_end_deadline_ms";
const char KV_SETTING_NEWS_URL[] = "news_url";
const char KV_SETTING_ANALYTICS_URL[] = "analytics_url";
const char KV_SETTING_ANALYTICS_ID[] = "analytics_id";
const char KV_SETTING_SPEECH_SERVICE_URL[] = "speech_service_url";
const char KV_SETTING_WEB_URL[] = "web_url";
const char KV_SETTING_GAME_CENTER_ID[] = "game_center_id";
const char KV_SETTING_GAMECENTER_TAG[] = "gamecenter_tag";

// --- Screenshot sizes (SCREENSHOTS, developer.xml)
const char KV_SETTING_WIDTH[] = "width";
const char KV_SETTING_HEIGHT[] = "height";

// Defaults that the code applies when a setting is absent, written here once. A setting without
// one leaves what it sets as the program starts (empty, off, or as the README says).
const int KV_DEFAULT_LOGGING_LIMIT_MB = 4;
const char KV_DEFAULT_RENDERER_IMPLEMENTATION[] = "ri_d3d8.dll";
const char KV_DEFAULT_RESOLUTIONS[] = "*";
const char KV_DEFAULT_LOADER_BM[] = "loader/windmill.png";
const int KV_DEFAULT_SCRIPT_TIME_LIMIT_MS = 10000;
const int KV_DEFAULT_SCRIPT_MEMORY_LIMIT_MB = 64;
const int KV_DEFAULT_QUIT_ANSWER_DEADLINE_MS = 3000;
const int KV_DEFAULT_QUIT_END_DEADLINE_MS = 12000;
// Both quit deadlines lie in this range, in milliseconds: a value outside it keeps the default.
const int KV_QUIT_DEADLINE_LEAST_MS = 1000;
const int KV_QUIT_DEADLINE_MOST_MS = 60 * 60 * 1000;
const char KV_DEFAULT_GAMECENTER_TAG[] = "id";

// One setting as the README lists it: its node, its name and its default as the file would
// write it (null for none).
struct KvSettingInfo {
    const char *node;
    const char *name;
    const char *default_value;
};

// Every setting, in the README's order.
inline constexpr KvSettingInfo KV_SETTINGS[] = {
    {KV_SETTING_NODE_APPLICATION, KV_SETTING_PROGRAM_ID, nullptr},
    {KV_SETTING_NODE_APPLICATION, KV_SETTING_NAME, nullptr},
    {KV_SETTING_NODE_APPLICATION, KV_SETTING_DEVELOPER, nullptr},
    {KV_SETTING_NODE_APPLICATION, KV_SETTING_VERSION, nullptr},
    {KV_SETTING_NODE_APPLICATION, KV_SETTING_LOCALE, nullptr},
    {KV_SETTING_NODE_APPLICATION, KV_SETTING_FPS_LIMIT, nullptr},
    {KV_SETTING_NODE_APPLICATION, KV_SETTING_FEATURES, nullptr},
    {KV_SETTING_NODE_APPLICATION, KV_SETTING_CONTROL_INTERFACES, nullptr},
    {KV_SETTING_NODE_APPLICATION, KV_SETTING_REFERENCE_RESOLUTION, nullptr},
    {KV_SETTING_NODE_APPLICATION, KV_SETTING_PACKAGES, nullptr},
    {KV_SETTING_NODE_APPLICATION, KV_SETTING_MANIFEST, nullptr},
    {KV_SETTING_NODE_DEVELOPER, KV_SETTING_DEVELOPER_MODE, "0"},
    {KV_SETTING_NODE_DEVELOPER, KV_SETTING_LOGGING, "0"},
    {KV_SETTING_NODE_DEVELOPER, KV_SETTING_LOGGING_LIMIT_MB, "4"},
    {KV_SETTING_NODE_DEVELOPER, KV_SETTING_LOGGING_VERBOSE_LEVEL, "INFO"},
    {KV_SETTING_NODE_DEVELOPER, KV_SETTING_CONSOLE, "0"},
    {KV_SETTING_NODE_DEVELOPER, KV_SETTING_FEATURES, nullptr},
    {KV_SETTING_NODE_DEVELOPER, KV_SETTING_CONSOLE_TOGGLE_KEY, nullptr},
    {KV_SETTING_NODE_DEVELOPER, KV_SETTING_DEVELOPER_PACKAGES, nullptr},
    {KV_SETTING_NODE_VARIANT, KV_SETTING_NAME, nullptr},
    {KV_SETTING_NODE_VARIANT, KV_SETTING_DEVELOPER, nullptr},
    {KV_SETTING_NODE_VARIANT, KV_SETTING_VERSION, nullptr},
    {KV_SETTING_NODE_VARIANT, KV_SETTING_RENDERER_IMPLEMENTATION,
     KV_DEFAULT_RENDERER_IMPLEMENTATION},
    {KV_SETTING_NODE_VARIANT, KV_SETTING_INPUT_IMPLEMENTATIONS, nullptr},
    {KV_SETTING_NODE_VARIANT, KV_SETTING_INPUT_IMPLEMENTATION, nullptr},
    {KV_SETTING_NODE_VARIANT, KV_SETTING_REFERENCE_RESOLUTION, nullptr},
    {KV_SETTING_NODE_VARIANT, KV_SETTING_LOCALE, nullptr},
    {KV_SETTING_NODE_VARIANT, KV_SETTING_RESOLUTIONS, KV_DEFAULT_RESOLUTIONS},
    {KV_SETTING_NODE_VARIANT, KV_SETTING_FEATURES, nullptr},
    {KV_SETTING_NODE_VARIANT, KV_SETTING_CONTROL_INTERFACES, nullptr},
    {KV_SETTING_NODE_VARIANT, KV_SETTING_MUSIC_FORMAT, nullptr},
    {KV_SETTING_NODE_VARIANT, KV_SETTING_SOUND_FX_FORMAT, nullptr},
    {KV_SETTING_NODE_VARIANT, KV_SETTING_ADDON_PACKAGES, nullptr},
    {KV_SETTING_NODE_VARIANT, KV_SETTING_SOUND_IMPLEMENTATION, nullptr},
    {KV_SETTING_NODE_VARIANT, KV_SETTING_MANIFEST, nullptr},
    {KV_SETTING_NODE_VARIANT, KV_SETTING_PROGRAM_LIBRARY, nullptr},
    {KV_SETTING_NODE_PRODUCT, KV_SETTING_FIRST_SCREEN_IMAGES, nullptr},
    {KV_SETTING_NODE_PRODUCT, KV_SETTING_LOADER_BM, KV_DEFAULT_LOADER_BM},
    {KV_SETTING_NODE_PRODUCT, KV_SETTING_SCRIPT_TIME_LIMIT_MS, "10000"},
    {KV_SETTING_NODE_PRODUCT, KV_SETTING_SCRIPT_MEMORY_LIMIT_MB, "64"},
    {KV_SETTING_NODE_PRODUCT, KV_SETTING_QUIT_ANSWER_DEADLINE_MS, "3000"},
    {KV_SETTING_NODE_PRODUCT, KV_SETTING_QUIT_END_DEADLINE_MS, "12000"},
    {KV_SETTING_NODE_PRODUCT, KV_SETTING_NEWS_URL, nullptr},
    {KV_SETTING_NODE_PRODUCT, KV_SETTING_ANALYTICS_URL, nullptr},
    {KV_SETTING_NODE_PRODUCT, KV_SETTING_ANALYTICS_ID, nullptr},
    {KV_SETTING_NODE_PRODUCT, KV_SETTING_SPEECH_SERVICE_URL, nullptr},
    {KV_SETTING_NODE_PRODUCT, KV_SETTING_WEB_URL, nullptr},
    {KV_SETTING_NODE_PRODUCT, KV_SETTING_GAME_CENTER_ID, nullptr},
    {KV_SETTING_NODE_PRODUCT, KV_SETTING_GAMECENTER_TAG, KV_DEFAULT_GAMECENTER_TAG},
    {KV_SETTING_NODE_SCREENSHOTS, KV_SETTING_WIDTH, nullptr},
    {KV_SETTING_NODE_SCREENSHOTS, KV_SETTING_HEIGHT, nullptr},
};
