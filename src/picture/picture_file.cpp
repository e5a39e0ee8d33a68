/*
 * Renders a whole song picture through cairo into a string of file bytes, then hands that string
 * to the atomic writer. PNG is drawn into pixels in memory and encoded afterwards, while SVG and
 * PDF stream into the string through a callback. Cairo reports failure by status, so each stage
 * checks it and throws on an error.
 */
#include "picture/picture_file.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/translation.h"
#include "picture/cairo_handles.h"
#include "picture/scene_drawing.h"

namespace chirpomat {
namespace {

// Cairo may deliver a file in several pieces, so each is added to the end of the string that
// closure points to.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void refuseFailed(cairo_status_t status) {
    if (status != CAIRO_STATUS_SUCCESS) {
        throw Error(trFormat("Cannot draw the picture: {}", {cairo_status_to_string(status)}));
    }
}

// For SVG and PDF the surface keeps the address of bytes, so the string has to stay in place until
// the surface is finished. A PNG surface does not touch it.
CairoSurface surfaceFor(PictureFileType type, std::string& bytes, int width, int height) {
    switch (type) {
        case PictureFileType::png:
            return CairoSurface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
        case PictureFileType::svg:
            return CairoSurface(
                cairo_svg_surface_create_for_stream(appendTo, &bytes, width, height));
        case PictureFileType::pdf:
            return CairoSurface(
                cairo_pdf_surface_create_for_stream(appendTo, &bytes, width, height));
    }
    return nullptr;
}

}  // namespace

PictureFileType pictureFileTypeOf(const std::filesystem::path& path) {
    std::string type = path.extension().string();
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (type == ".png") return PictureFileType::png;
    if (type == ".svg") return PictureFileType::svg;
    if (type == ".pdf") return PictureFileType::pdf;
    throw Error(
        trFormat("Cannot write {}: unknown picture type '{}': use .png, .svg or .pdf",
                 {escapeUnprintable(path.string()), escapeUnprintable(path.extension().string())}));
}

std::string pictureFileBytes(const SongPicture& picture, PictureFileType type) {
    const PictureLayout layout(picture.content(), PictureLayout::fileScale(picture.content()));
    // Rounding up keeps a fractional last pixel on the surface: a width of 800.2 becomes 801.
    const int width = static_cast<int>(std::ceil(layout.width()));
    const int height = static_cast<int>(std::ceil(layout.height()));
    std::string bytes;
    CairoSurface surface = surfaceFor(type, bytes, width, height);
    refuseFailed(cairo_surface_status(surface.get()));
    {
        const CairoContext cr(cairo_create(surface.get()));
        refuseFailed(cairo_status(cr.get()));
        drawPicture(cr.get(), picture, layout, PictureArea{0, 0, layout.width(), layout.height()});
        // A cairo context keeps its first error, so one check after the drawing covers the calls
        // made on it.
        refuseFailed(cairo_status(cr.get()));
    }
    if (type == PictureFileType::png) {
        refuseFailed(cairo_surface_write_to_png_stream(surface.get(), appendTo, &bytes));
    }
    // The vector surfaces write their last bytes as they finish.
    cairo_surface_finish(surface.get());
    // Finishing returns no status itself, so a failure in those last bytes shows only here. The
    // surface is destroyed after the return, when it has nothing left to write.
    refuseFailed(cairo_surface_status(surface.get()));
    return bytes;
}

void writePictureFile(const std::filesystem::path& path, const SongPicture& picture) {
    const PictureFileType type = pictureFileTypeOf(path);
    // The bytes are complete before the writer is entered, so an error in drawing leaves the file
    // at path as it was.
    writeFileAtomically(path, pictureFileBytes(picture, type));
}

}  // namespace chirpomat
