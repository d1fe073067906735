// Compressed MusicXML (.mxl) is unpacked by the module `varto-mxl` (output/Module.h), loaded
// at the first .mxl file read, so that the program starts without libzip and the libcrypto it
// brings. Internal to the checker.
#pragma once

#include <string>
#include <string_view>

namespace varto::detail {

// What `varto-mxl` exports, as `varto_mxl_api`.
struct CMxlApi {
    // The MusicXML score of the archive: the one its container names, else its first MusicXML
    // file. False with a one-line reason when the bytes are no zip archive or hold no score.
    bool (*extractScore)(std::string_view zip, std::string& xml, std::string& error);
};

// The module, loaded at the first call; null with the reason when it cannot be loaded.
const CMxlApi* MxlModule(std::string& reason);

} // namespace varto::detail
