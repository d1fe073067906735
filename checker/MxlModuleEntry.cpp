// The module `varto-mxl`: the score inside a compressed MusicXML file (.mxl, a zip archive),
// unpacked with libzip. libzip brings libcrypto with it (for encrypted archives), the heaviest
// library of the checker: only reading an .mxl file maps it.
#include "checker/MxlModule.h"
#include "output/Module.h"

#include <pugixml.hpp>
#include <zip.h>

#include <memory>

namespace varto::detail {

namespace {

// Opens the caller's bytes in place as a read-only archive, settles on one entry name, then
// inflates that entry whole into `xml`. The name comes from the container's first rootfile, or
// from a scan in archive order when that yields nothing. The exported function at the end hands
// out this routine through a table of function pointers.
bool ExtractScore(std::string_view bytes, std::string& xml, std::string& error) {
    zip_error_t zipError;
    zip_error_init(&zipError);
    // The 0 leaves the buffer with the caller: libzip reads from it without copying or freeing, so
    // `bytes` must outlive the archive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zipError);
    if (!source) {
        error = "not readable as a compressed MusicXML file";
        zip_error_fini(&zipError);
        return false;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &zipError);
    if (!archive) {
        // Only a successful open passes the source to the archive; after a failed one it must be
        // freed here.
        zip_source_free(source);
        error = std::string("not readable as a compressed MusicXML file: ") +
                zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        return false;
    }
    zip_error_fini(&zipError);
    const std::unique_ptr<zip_t, decltype(&zip_discard)> owner(archive, zip_discard);

    const auto readEntry = [&](const std::string& name, std::string& out) {
        zip_stat_t st;
        zip_stat_init(&st);
        // The size must be known before `out` is sized, and an entry above 64 MiB (67108864 bytes)
        // unpacked is refused before anything is allocated.
        if (zip_stat(archive, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            st.size > (64u << 20))
            return false;
        zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
        if (!file)
            return false;
        out.resize(static_cast<std::size_t>(st.size));
        const zip_int64_t got = zip_fread(file, out.data(), st.size);
        zip_fclose(file);
        // A failed read gives -1 and a truncated one fewer bytes, so both fail here, though `out`
        // has already been resized.
        return got == static_cast<zip_int64_t>(st.size);
    };

    // The container names the score; without one, the first MusicXML file of the archive.
    std::string rootName;
    std::string container;
    if (readEntry("META-INF/container.xml", container)) {
        pugi::xml_document doc;
        // A container that does not parse leaves the name empty, which leads to the scan below.
        if (doc.load_buffer(container.data(), container.size()))
            rootName = doc.child("container")
                           .child("rootfiles")
                           .child("rootfile")
                           .attribute("full-path")
                           .value();
    }
    if (rootName.empty()) {
        const zip_int64_t n = zip_get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < n && rootName.empty(); ++i) {
            const std::string name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
            const auto ends = [&](std::string_view suffix) {
                return name.size() >= suffix.size() &&
                       name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
            };
            // "META-INF/container.xml" also ends in ".xml", so that folder is passed over.
            if (name.rfind("META-INF/", 0) != 0 && (ends(".xml") || ends(".musicxml")))
                rootName = name;
        }
    }
    // A named entry that cannot be read is an error; the scan is not tried then.
    if (rootName.empty() || !readEntry(rootName, xml)) {
        error = "a zip archive without a MusicXML score";
        return false;
    }
    return true;
}

} // namespace

} // namespace varto::detail

VARTO_MODULE_DEFINE_VERSION()

VARTO_MODULE_EXPORT const varto::detail::CMxlApi* varto_mxl_api() {
    // Static, so the pointer stays good after the return.
    static const varto::detail::CMxlApi api{varto::detail::ExtractScore};
    return &api;
}
