// The core's configuration from res://prog.xml and the optional res://developer.xml: identity,
// features, the build variant of this platform, logging and developer settings, the supported
// resolutions and the package lists that become .pak search paths.
// Read once on the main thread during pre-initialisation; afterwards the queries (features,
// product values, the texts below) are read-only and may be called from any thread.
#pragma once

#include <cstdint>

// Package lists longer than this are ignored whole; at most this many entries are read.
const int KV_PACKAGE_LIST_MAX_LENGTH = 512;
const int KV_PACKAGE_LIST_MAX_ENTRIES = 32;
// Longest condition of a conditional package entry ("@condition:name").
const int KV_PACKAGE_CONDITION_MAX_LENGTH = 63;
// The console toggle key when the configuration names none: the code whose low byte is the
// section sign '§' in ISO 8859-1.
const int32_t KV_DEFAULT_CONSOLE_TOGGLE_KEY = -89;
// Input implementation names the configuration can list.
const int KV_MAX_INPUT_IMPS = 8;

// Reads both files into the core state, the loaded program record and this module. False when
// no program record is loaded, or res://prog.xml does not exist or cannot be read whole (the
// platform's message box says why and where; what could be read is used, and
// pre-initialisation goes on). A prog.xml without a build variant for this platform ends the
// process with exit code -1.
bool KVI_ReadProgramConfig();

// Whether the word stands in the feature list or the variant's feature list.
bool KVI_HasFeature(const char *name);

// An attribute of the chosen build variant, else of PARAMETERS/APPLICATION; null when unknown
// or when prog.xml has no VARIANTS array.
const char *KVI_GetProductValue(const char *name);

// Adds the .pak search paths of one package list (see the condition syntax in config.cpp).
void KVI_AddPackageSearchPaths(const char *list, bool add_first);
void KVI_AddPackageSearchPath(const char *name, bool add_first);
// The packages, addon, sound-effect and music packages first, then the developer packages.
void KVI_AddAllPackageSearchPaths();
// The packages the APPLICATION node names without a condition are the program's own data: each
// must be a package that can be read and holds files (in developer mode its loose folder may
// stand in for a missing one). The first that is missing, empty or damaged is named, with the
// folder it was looked for in, in the log and on the platform's message box, and the answer is
// false: the program cannot run without it.
bool KVI_CheckProgramPackages();
// Whether the condition of a conditional package entry holds ("res>=1024x*", "feature=HD",
// "resolution=1024x768", "open"). Reads the program's current width and height.
bool KVI_PackageConditionHolds(const char *condition);

// What the configuration left for the other modules; null when not configured.
const char *KVI_GetFeatures();
const char *KVI_GetVariantFeatures();
const char *KVI_GetSupportedResolutions();
const char *KVI_GetBuildVariantName();
const char *KVI_GetSoundImpName();
const char *KVI_GetRendImpName();
const char *KVI_GetInputImpName(int index); // 0..7

// Printing of reference-count changes (feature PRINT_REFERENCE_COUNT_CHANGES), set during
// pre-initialisation and read by the resource modules.
bool KVI_PrintReferenceCountChanges();
void KVI_SetPrintReferenceCountChanges(bool on);

// Part of the core state reset: forgets everything read.
void KVI_ResetConfigState();
