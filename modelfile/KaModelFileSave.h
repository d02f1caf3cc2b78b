// modelfile/KaModelFileSave.h
//
// The save both model-file forms share: the text is written to a stand-in
// beside the destination, which takes the destination's place only once the
// whole file is written and closed, so a failed save leaves an earlier file
// as it was and no partial file behind. Messages go to the global status
// with the destination's name, never the stand-in's: "Unable to open '%s'."
// when no file can be made, "Unable to write '%s'." after the system's or
// the compressor's reason when a write, the close or the rename fails.
// Used only inside modelfile/.
#pragma once

#include <functional>
#include <iosfwd>

// Writes through `write`, which answers whether its text went out whole.
[[nodiscard]] bool KaSaveModelFileWith(const char* path, const std::function<bool(std::ostream&)>& write);
