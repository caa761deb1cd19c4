// Registry lists kept as numbered values (File0, File1, ... or url1, url2, ...).
#pragma once

#include <string>

#include "profile/PreviewRecord.h"

// Deletes the values `nameFormat` with first, first + 1, ... from the user's
// key up to the first that is missing or does not fit 255 bytes. The key
// stays; a missing key is nothing to do.
void DeleteNumberedValues(const std::string& keyPath, const char* nameFormat, int first);
// The values DeleteNumberedValues would delete, each reported (the key as
// text, the value's name as detail). The deletion opens the key with full
// access: where its rules do not grant that, nothing goes.
void PreviewNumberedValues(PreviewSink& sink, const std::string& keyPath, const char* nameFormat, int first);
