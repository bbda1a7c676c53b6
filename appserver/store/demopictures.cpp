/*
 * Draws the demo catalogue's pictures in memory and encodes them as JPEG with libjpeg, so each
 * part group gets its own shape on a shaded coloured background. A group picture is built pixel by
 * pixel into an RGB buffer and handed to encode, which calls encodeRaw. encodeRaw compresses into
 * a malloc'd memory buffer and turns libjpeg errors into a false return by longjmp. encode copies
 * the bytes out, frees the buffer and throws StoreError on failure. A tiny one-colour picture and
 * an HTML error page padded to at least 1500 bytes are also produced.
 */
#include "demopictures.h"

#include "store.h"

#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace varnel::store {

namespace {

struct Rgb {
    unsigned char r, g, b;
};

// libjpeg's default error handler exits the process; this one jumps back to the encoder.
struct ErrorManager {
    // base is the first member, so the jpeg_error_mgr pointer libjpeg keeps has the same address
    // as the whole ErrorManager and can be cast back to it.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void onJpegError(j_common_ptr info) {
    // Never returns: control goes back to encodeRaw's setjmp, which then yields 1.
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

// Kept free of C++ objects with destructors, because an error longjmps out of it.
bool encodeRaw(const unsigned char *rgb, int width, int height, int quality,
               unsigned char **out, unsigned long *size) {
    jpeg_compress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onJpegError;
    // setjmp yields 0 on this first pass and 1 after an error jump, when the struct is destroyed
    // and the caller gets false.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // libjpeg allocates the output itself and sets *out and *size; the caller frees it afterwards.
    jpeg_mem_dest(&info, out, size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE limits the quantisation tables to baseline JPEG values.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Rows go in one at a time, each width*3 bytes after the last, so rgb must hold height*width*3
    // bytes.
    while (info.next_scanline < info.image_height) {
        auto *row = const_cast<unsigned char *>(rgb + static_cast<std::size_t>(info.next_scanline) *
                                                          static_cast<std::size_t>(width) * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

std::string encode(const std::vector<unsigned char> &rgb, int width, int height, int quality) {
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    const bool ok = encodeRaw(rgb.data(), width, height, quality, &buffer, &size);
    std::string bytes;
    if (ok)
        bytes.assign(reinterpret_cast<const char *>(buffer), size);
    // Freed before any throw, so a failed encode leaks nothing; free(nullptr) does nothing when
    // libjpeg never allocated.
    std::free(buffer); // jpeg_mem_dest allocates with malloc
    if (!ok)
        throw StoreError("cannot encode a demo picture");
    return bytes;
}

// The index is shape % 14, so groups 14 apart share a colour and, through onShape's % 14, their
// shape too.
constexpr std::array<Rgb, 14> kBackgrounds{{
    {200, 60, 50},   {60, 90, 160},  {70, 140, 80},  {220, 170, 40}, {120, 80, 150},
    {40, 150, 160},  {210, 110, 40}, {110, 110, 110}, {230, 200, 90}, {90, 60, 40},
    {150, 40, 90},   {50, 120, 200}, {160, 140, 60}, {30, 70, 60},
}};

// Whether (x, y), both in −1…1, lies on the group's shape.
bool onShape(int shape, double x, double y) {
    const double r = std::sqrt(x * x + y * y);
    // Group 14 and above repeat shapes 0 to 13.
    switch (shape % 14) {
    case 0: return r < 0.6;                                    // disc
    case 1: return std::fabs(x) < 0.6 && std::fabs(y) < 0.4;   // block
    case 2: return y > -0.5 && y < 0.6 && std::fabs(x) < (0.6 - y) * 0.55; // triangle
    case 3: return std::fabs(x) + std::fabs(y) < 0.65;         // diamond
    case 4: return r > 0.35 && r < 0.65;                       // ring
    case 5: return (std::fabs(x) < 0.15 || std::fabs(y) < 0.15) && r < 0.7; // cross
    // Adding 2 keeps fmod's argument positive across the whole −1.33…1.33 range, so the pattern
    // repeats evenly instead of mirroring at zero.
    case 6: return std::fmod(y + 2.0, 0.4) < 0.2 && std::fabs(x) < 0.7;    // stripes
    case 7: return std::fmod(x + 2.0, 0.3) < 0.12 && std::fabs(y) < 0.6;   // bars
    case 8: return (x * x) / 0.5 + (y * y) / 0.15 < 1;         // flat ellipse
    case 9: return (std::fmod(x + 2.0, 0.5) < 0.25) != (std::fmod(y + 2.0, 0.5) < 0.25); // checks
    case 10: return std::hypot(x + 0.3, y) < 0.3 || std::hypot(x - 0.3, y) < 0.3; // two discs
    case 11: return std::fabs(x) < 0.7 && std::fabs(y) < 0.55 &&
                    !(std::fabs(x) < 0.5 && std::fabs(y) < 0.35); // frame
    case 12: return std::fabs(y - 0.5 * x) < 0.12 && std::fabs(x) < 0.7; // slanted bar
    default: return (std::fabs(x) < 0.12 && y > -0.6 && y < 0.6) ||
                    (y > 0.35 && y < 0.6 && std::fabs(x) < 0.45); // a T
    }
}

} // namespace

std::string demoGroupPicture(int group) {
    // Group 1 is shape 0: a disc on the first background.
    const int shape = group - 1;
    const Rgb bg = kBackgrounds[static_cast<std::size_t>(shape) % kBackgrounds.size()];
    constexpr int w = kDemoPictureWidth, h = kDemoPictureHeight;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w * h * 3));
    std::size_t i = 0;
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            // Dividing x by h as well keeps the shapes round: with 320×240, px 0 gives −1.33 and
            // px 160 gives 0; y runs from 1 on the top row to about −0.99 on the bottom one.
            const double x = (2.0 * px - w) / h; // square pixels, −1.33…1.33 across
            const double y = (h - 2.0 * py) / h;
            // A light vertical gradient, so the pictures look like photos on a backdrop.
            const double shade = 0.75 + 0.25 * (1.0 - static_cast<double>(py) / h);
            Rgb c{static_cast<unsigned char>(bg.r * shade), static_cast<unsigned char>(bg.g * shade),
                  static_cast<unsigned char>(bg.b * shade)};
            if (onShape(shape, x, y))
                c = {245, 245, 240};
            rgb[i++] = c.r;
            rgb[i++] = c.g;
            rgb[i++] = c.b;
        }
    }
    return encode(rgb, w, h, 85);
}

std::string demoShortPicture() {
    // One flat colour at 16×16 and quality 50 keeps the encoding small.
    constexpr int side = 16;
    std::vector<unsigned char> rgb(side * side * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 180;
        rgb[i + 1] = 30;
        rgb[i + 2] = 30;
    }
    return encode(rgb, side, side, 50);
}

std::string demoBrokenPictureBody() {
    std::string page = "<!DOCTYPE html>\n<html lang=\"tr\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>Sunucu Hatası</title>\n</head>\n<body>\n"
                       "<h1>Sunucu Hatası</h1>\n"
                       "<p>İstenen resim şu anda gösterilemiyor. Lütfen daha sonra tekrar "
                       "deneyiniz.</p>\n";
    // Padding the size of a real error page with its diagnostic lines.
    for (int line = 1; page.size() < 1500; ++line) {
        char text[96];
        // Each comment line is about 40 bytes; lines are added until the page reaches 1500 bytes,
        // and only then do the closing tags follow.
        std::snprintf(text, sizeof text, "<!-- ayrıntı %02d: istek işlenemedi -->\n", line);
        page += text;
    }
    page += "</body>\n</html>\n";
    return page;
}

} // namespace varnel::store
