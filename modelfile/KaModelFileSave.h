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

// What a writer that makes its content as it writes answers.
enum class KaSaveWrite { kWritten, kFailed, kAbandoned };
// As KaSaveModelFileWith; a writer that answers kAbandoned found midway
// that its content cannot be made (its own messages say why): what it
// wrote is discarded, the destination stays as it was and the save adds no
// message of its own.
[[nodiscard]] bool KaSaveModelFileOrAbandon(const char* path,
                                            const std::function<KaSaveWrite(std::ostream&)>& write);
