#pragma once

// Pictures of the demo catalogue, drawn and JPEG-encoded here so the demo needs no files.

#include <string>

namespace varnel::store {

inline constexpr int kDemoPictureWidth = 320;
inline constexpr int kDemoPictureHeight = 240;

// A 320×240 JPEG picture for a part group (1-based): a shape of its own on a coloured
// background. The same group always gives the same bytes.
std::string demoGroupPicture(int group);

// A valid JPEG picture of fewer than 1200 bytes.
std::string demoShortPicture();

// An HTML error page of at least 1200 bytes, as a broken picture address would answer.
std::string demoBrokenPictureBody();

} // namespace varnel::store
