// SHREDIX.EXE /PREVIEW: the Auto-Cleaner as a run with the given settings
// would go, without doing any of it. The settings come on standard input
// (profile/SettingsText.h); the records of what the run would destroy and
// leave go to standard output, one line each (profile/PreviewRecord.h),
// ending with an End record. Standard input that ends stops the preview.
#pragma once

int RunPreview();
