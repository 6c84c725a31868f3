#pragma once

// Loading pictures into named image lists: from picture files found through the image lookup
// (below the program's "images" folder, the partner's folder first) or from pictures in
// memory, scaled to the list's size with their alpha channel kept. Every loader returns the
// picture's index in the list, or -1; a name already in the list gives its index without
// reading anything.

#include <QImage>
#include <QString>

namespace qv {

class TNamedImageList;

// The picture stretched to the list's size (aspect ratio not kept, smooth interpolation) on a
// transparent background when it has an alpha channel, else on opaque white.
int AddScaledImage(TNamedImageList& list, const QString& name, const QImage& image);
// The picture file of that name in the image subfolder, stored under filename; -1 when it does
// not exist or cannot be read, and the list is unchanged.
int LoadNamedImage(TNamedImageList& list, const QString& filename, const QString& subfolder);
// As LoadNamedImage; when the first file does not exist the alternative file is used, still
// stored under the first name.
int LoadNamedImageAlt(TNamedImageList& list, const QString& filename, const QString& altfilename,
                      const QString& subfolder);

} // namespace qv
