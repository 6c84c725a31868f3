// Reading role files and the role and image sections of event files, and the image part of
// the role configuration.

#include "eventdata/guid_field_text.h"
#include "eventdata/role.h"

#include "eventdata/face_factory.h"
#include "eventdata/role_image.h"
#include "foundation/checked_file.h"
#include "foundation/image_helpers.h"
#include "foundation/paths.h"

#include <QImage>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>

namespace qv {

namespace {

// Larger role files are refused unread.
constexpr qint64 MaxRoleFileBytes = 16 * 1024 * 1024;

// Only the word true counts as true, in any letter case and with blanks around it. A present
// attribute with other text, such as "1" or "yes", gives false even when def is true.
bool RoleFileBool(const QXmlStreamAttributes& attribs, const char* name, bool def) {
    if (!attribs.hasAttribute(QLatin1String(name))) return def;
    return attribs.value(QLatin1String(name)).trimmed().compare(QLatin1String("true"),
                                                                Qt::CaseInsensitive) == 0;
}

// An integer attribute; def when missing; false when present but no number in [lo, hi].
bool RoleFileInt(const QXmlStreamAttributes& attribs, const char* name, int def, int lo, int hi,
                 int& value) {
    // Set before the checks, so a caller that carries on after false holds def and not a
    // half-parsed number. With def 0 and the range 0 to 255, "255" gives 255, while "256" and "x"
    // leave 0 and return false.
    value = def;
    if (!attribs.hasAttribute(QLatin1String(name))) return true;
    bool ok = false;
    const int v = attribs.value(QLatin1String(name)).trimmed().toInt(&ok);
    if (!ok || v < lo || v > hi) return false;
    value = v;
    return true;
}

// The raised error puts the reader into its error state, which ends the section loops and the
// outer loop alike. ReadRoleFileContent then adds the line and column to the text.
void RaiseRoleFileError(QXmlStreamReader& reader, const QString& what) {
    reader.raiseError(what);
}

} // namespace

// Reports through problem and does not raise a reader error itself, because AddRoleImageFromXML
// calls it with attributes alone. After false the image may be partly filled and must not be used.
bool ReadRoleImageAttributes(const QXmlStreamAttributes& a, TRoleFileImage& image,
                             QString& problem) {
    // The GUID written beside the number: a picture whose GUID was not made from a number (one
    // of another program) is read back under its own, whatever number it was written with.
    const QUuid guid(a.value(QLatin1String("guid")).trimmed().toString());
    bool ok = false;
    const int number = a.value(QLatin1String("id")).trimmed().toInt(&ok);
    // An id of 7 beside the GUID made from 7 sets Id to 7 and leaves Guid alone. Beside a
    // different GUID, or with an unreadable id, Guid is set, Id is left alone and the number is
    // not range-checked.
    if (!guid.isNull() && !(ok && RoleImageIDToGUID(number) == guid)) {
        image.Guid = guid;
    } else if (!RoleFileInt(a, "id", 0, 0, RoleImageIDMax, image.Id)) {
        problem = QStringLiteral("Image number out of range: %1").arg(a.value(QLatin1String("id")));
        return false;
    }
    if (!RoleFileInt(a, "type", 0, 0, 255, image.Type)) {
        problem = QStringLiteral("Image type out of range: %1").arg(a.value(QLatin1String("type")));
        return false;
    }
    image.Name = a.value(QLatin1String("name")).toString();
    image.FileName = a.value(QLatin1String("filename")).toString();
    image.Shape = a.value(QLatin1String("shape")).toString();
    image.Hidden = RoleFileBool(a, "hidden", false);
    image.GroupImage = RoleFileBool(a, "groupimage", false);
    // Missing means true here, unlike the two flags above, so an entry without usage attributes
    // becomes a guest image.
    image.GuestImage = RoleFileBool(a, "guestimage", true);
    return true;
}

// Expects the reader on the section's start tag. readNextStartElement visits the direct children
// and returns false at the section's end tag, which works only if each child is consumed to its
// own end tag; hence the skipCurrentElement calls.
void ReadImageConfigSection(QXmlStreamReader& reader, TRoleFileContent& content) {
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("roleimage")) {
            reader.skipCurrentElement();
            continue;
        }
        TRoleFileImage image;
        QString problem;
        if (!ReadRoleImageAttributes(reader.attributes(), image, problem)) {
            // One bad entry ends the reading of the whole file. Images appended before it stay in
            // content.
            RaiseRoleFileError(reader, problem);
            return;
        }
        content.Images.push_back(image);
        reader.skipCurrentElement();
    }
}

void ReadRoleConfigSection(QXmlStreamReader& reader, TRoleFileContent& content) {
    // Set before any role is read, so an empty section can be told from a file that has none.
    content.HasRoleSection = true;
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("role")) {
            reader.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes a = reader.attributes();
        TRoleFileRole role;
        // A missing id passes as 0; a present one that is no number or out of range stops the
        // file.
        if (!RoleFileInt(a, "id", 0, 0, RoleIDMax, role.Id)) {
            RaiseRoleFileError(reader, QStringLiteral("Role id out of range: %1")
                                           .arg(a.value(QLatin1String("id"))));
            return;
        }
        role.Name = a.value(QLatin1String("name")).toString();
        role.ImageId = a.value(QLatin1String("image-id")).toString();
        role.Translate = RoleFileBool(a, "translate", false);
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("member-role")) {
                int id = 0;
                const QXmlStreamAttributes m = reader.attributes();
                // The hasAttribute test is needed because RoleFileInt returns true with the
                // default 0 for a missing id, and 0 is below the allowed range. A bad member id is
                // dropped and reading goes on, unlike a bad role id.
                if (m.hasAttribute(QLatin1String("id")) &&
                    RoleFileInt(m, "id", 0, 1, THugeBitset::MaxElement, id))
                    role.Members.append(id);
                reader.skipCurrentElement();
            } else if (reader.name() == QLatin1String("role-infotext")) {
                // Text inside nested tags is kept as part of the info text, while the two record
                // fields below skip nested elements. HasInfo tells an empty info text from a
                // missing one.
                role.Info = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                role.HasInfo = true;
            } else if (reader.name().compare(QLatin1String("ROLENAME"), Qt::CaseInsensitive) == 0) {
                role.RecordName = reader.readElementText(QXmlStreamReader::SkipChildElements);
            } else if (reader.name().compare(QLatin1String("ROLELITID"), Qt::CaseInsensitive) == 0) {
                role.RecordLitid = reader.readElementText(QXmlStreamReader::SkipChildElements);
            } else {
                reader.skipCurrentElement();
            }
        }
        // The inner loop ends the same way at the role's end tag and on an XML error; this check
        // keeps a half-read role out of content.
        if (reader.hasError()) return;
        content.Roles.push_back(role);
    }
}

bool ReadRoleFileContent(QXmlStreamReader& reader, TRoleFileContent& content, QString& error) {
    // Walks token by token at any depth, so a section may be the root or lie inside other
    // elements, and repeated sections add to the same content. After a failure content still holds
    // what was read before it.
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (!reader.isStartElement()) continue;
        if (reader.name() == QLatin1String("image-config"))
            ReadImageConfigSection(reader, content);
        else if (reader.name() == QLatin1String("role-config"))
            ReadRoleConfigSection(reader, content);
    }
    if (!reader.hasError()) return true;
    error = QStringLiteral("line %1, column %2: %3")
                .arg(reader.lineNumber())
                .arg(reader.columnNumber())
                .arg(reader.errorString());
    return false;
}

bool ReadRoleFileContentFromPath(const QString& filename, TRoleFileContent& content,
                                 QString& error) {
    QByteArray data;
    switch (ReadRegularFile(filename, MaxRoleFileBytes, data, error)) {
    case TFileReadResult::Missing:
        // A missing file counts as success and leaves content as it was; only a file that could
        // not be read is a failure.
        return true;
    case TFileReadResult::Failed:
        return false;
    case TFileReadResult::Read:
        break;
    }
    QXmlStreamReader reader(data);
    return ReadRoleFileContent(reader, content, error);
}

QString SystemRoleFilePath() {
    return GetConfigFilePath(QStringLiteral("roles.xml"), PartnerFolder().trimmed());
}

// ---- TRoleConfig: images -------------------------------------------------------------------

TQV_RoleImage* TRoleConfig::AddRoleImage(const QUuid& guid, const QString& name,
                                         const QString& shape, const QString& filename, int type) {
    switch (type) {
    case ritSystem:
        return FRoleImageList->AddImage(guid, FRoleImageList->ImageNumberOf(guid), filename, name);
    case ritFile: {
        const QImage picture = LoadImageAsBitmap(filename);
        // A file that cannot be loaded adds no image, whereas a system image is added even when no
        // picture is found for it.
        if (picture.isNull()) return nullptr;
        return FRoleImageList->AddImage(guid, ritFile,
                                        picture.convertToFormat(QImage::Format_ARGB32), filename,
                                        name);
    }
    case ritConstruct:
    case ritColor: {
        // For these kinds filename is no path but the face name or the colour text. It is kept in
        // the image, so RebuildPicture can compose the picture again from it.
        const QImage picture = BuildRolePicture(TRoleImageType(type), filename, shape);
        TQV_RoleImage* image =
            FRoleImageList->AddImage(guid, TRoleImageType(type), picture, filename, name);
        if (image != nullptr) image->SetShape(shape);
        return image;
    }
    default:
        // User-defined and unknown kinds add nothing.
        return nullptr;
    }
}

// Used for new images and by RebuildPicture, so both get the same picture from the same values.
// Every type but ritConstruct is treated as a coloured shape; callers must sort out other types
// first.
QImage TRoleConfig::BuildRolePicture(TRoleImageType type, const QString& filename, const QString& shape) {
    // Faces are composed from their face name, shapes filled with the colour their file name
    // holds; a face type without layers still gives a (transparent) picture.
    return type == ritConstruct ? FaceFactory().makeImage(filename)
                                : ColoredShapeFactory().makeImage(filename, TColoredShapeFactory::evalShape(shape));
}

TQV_RoleImage* TRoleConfig::AddRoleImageFromFile(const TRoleFileImage& image) {
    const QUuid guid = image.Guid.isNull() ? RoleImageIDToGUID(image.Id) : image.Guid;
    // An image already listed under this GUID keeps its name, picture and usage. A null result
    // therefore means either already present or not addable.
    if (FRoleImageList->GetImageByGUID(guid) != nullptr) return nullptr;
    TQV_RoleImage* added = AddRoleImage(guid, image.Name, image.Shape, image.FileName, image.Type);
    if (added == nullptr) return nullptr;
    TRoleImageUsage usage = added->ImageUsage();
    if (image.Hidden) usage |= riuHidden;
    if (image.GroupImage) {
        // Group and guest use exclude each other here, and group wins: groupimage="true" with
        // guestimage left at its default true ends with riuGroup set and riuGuest cleared.
        usage = TRoleImageUsage((usage | riuGroup) & ~riuGuest);
    } else if (image.GuestImage) {
        usage |= riuGuest;
    } else {
        usage = TRoleImageUsage(usage & ~riuGuest);
    }
    added->SetImageUsage(usage);
    return added;
}

TQV_RoleImage* TRoleConfig::AddRoleImageFromXML(const QXmlStreamAttributes& attribs) {
    TRoleFileImage image;
    QString problem;
    // The problem text is dropped here; the caller sees only the null result.
    if (!ReadRoleImageAttributes(attribs, image, problem)) return nullptr;
    return AddRoleImageFromFile(image);
}

} // namespace qv
