/*
 * Keeps the images that roles, guest groups and guests can wear, with their pictures, and handles
 * their lookup, renaming, XML output and server requests. Both AddImage overloads end in Insert,
 * which takes ownership, fills the GUID and name maps, stores the image on the server and notifies
 * listeners. Five picture lists are filled in step, so the one index held by an image is good for
 * all of them, and -1 stands for no picture. The GUID is the identity of an image; its number is a
 * second key that ImageNumberOf and NextFreeImageID keep within range.
 */
#include "eventdata/role_image.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/guid_field_text.h"
#include "eventdata/role.h"
#include "foundation/errors.h"
#include "foundation/image_helpers.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "foundation/qv_assert.h"
#include "foundation/text_helpers.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "server/guid_text.h"

#include <QFileInfo>
#include <QIODevice>

#include <algorithm>

namespace qv {

namespace {

// No pixel of a loaded picture has this value: nothing is masked out.
constexpr QRgb kRoleImageNoMask = 0x00FF00FEu;

// A short write throws, which ends WriteXML in the middle; what was written before stays in the
// device.
void WriteImageBytes(QIODevice& file, const QByteArray& bytes) {
    if (file.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Cannot write role images: %1").arg(file.errorString()));
}

// A missing file gives a null image and no error; AddImage relies on this to fall back to another
// size.
QImage LoadRolePicture(const QString& name) {
    const QString path = GetImagePath(name, QStringLiteral("roles"));
    return QFileInfo::exists(path) ? LoadImageAsBitmap(path) : QImage();
}

} // namespace

// Negative numbers share the GUID of number 0.
QUuid RoleImageIDToGUID(int id) {
    return LegacyIdToGUID(id < 0 ? 0 : id);
}

// Reads the last two of the 16 bytes, high byte first: 0x01 and 0x2C give 1 * 256 + 44 = 300. Any
// GUID yields some number from 0 to 65535, so the result means something only if RoleImageIDToGUID
// turns it back into the same GUID. The quint8 casts keep bytes above 0x7F from turning negative.
int GUIDToRoleImageID(const QUuid& guid) {
    const QByteArray bytes = guid.toRfc4122();
    return (quint8(bytes[14]) << 8) | quint8(bytes[15]);
}

// ---- TQV_RoleImage ---------------------------------------------------------------------------

TQV_RoleImage::TQV_RoleImage(const QUuid& guid, int imageid, TRoleImageType type,
                             const QString& name, const QString& filename)
    : FUniqueID(guid), FImageId(imageid), FImageType(type), FImageName(name), FFileName(filename) {}

// Turns the two characters backslash and n in the localized text into a real line break; the
// stored name stays as it is.
QString TQV_RoleImage::GetDisplayName() const {
    return LocalizeString(QStringLiteral("IMAGE_TEXT"), FImageName, FImageName)
        .replace(QLatin1String("\\n"), QLatin1String("\n"));
}

// ---- TQV_RoleImageList -----------------------------------------------------------------------

TQV_RoleImageList::TQV_RoleImageList(TRoleConfig* config) : FRoleConfig(config) {}
TQV_RoleImageList::~TQV_RoleImageList() = default;

// Adds one picture under the same name to all five lists, which must stay equally filled: an
// addition to just one of them would shift its indexes against the others and trip the assertion.
// The tiny list is given the large picture, and the GP list a copy stretched to a RoleImageSize
// square without regard to its proportions.
int TQV_RoleImageList::RegisterPictures(const QString& name, const QImage& small,
                                        const QImage& normal, const QImage& large) {
    const int index = FNormal.AddImage(name, normal, kRoleImageNoMask);
    const int smallindex = FSmall.AddImage(name, small, kRoleImageNoMask);
    const int largeindex = FLarge.AddImage(name, large, kRoleImageNoMask);
    const int tinyindex = FTiny.AddImage(name, large, kRoleImageNoMask);
    const int gpindex =
        FGP.AddGPImage(name, normal.scaled(RoleImageSize, RoleImageSize, Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation));
    QV_ASSERT(index == smallindex && index == largeindex && index == tinyindex && index == gpindex);
    return index;
}

// The image must be complete when it comes in, with picture index and usage set, because it is
// stored on the server and announced to listeners from here. The returned pointer is not owned by
// the caller and is valid until Remove or Clear.
TQV_RoleImage* TQV_RoleImageList::Insert(std::unique_ptr<TQV_RoleImage> image) {
    TQV_RoleImage* result = image.get();
    // RESTCommandParts finds the event through this back pointer, so it is set before the image is
    // stored.
    result->FOwner = this;
    FImages.push_back(std::move(image));
    FImageByIdMap.Put(result->FUniqueID, result);
    FImageByNameMap.Put(result->FImageName, result);
    StoreOnServer(result);
    NotifyRoleImageListChange();
    return result;
}

TQV_RoleImage* TQV_RoleImageList::AddImage(const QUuid& guid, int imageid, const QString& filename,
                                           const QString& name) {
    if (TQV_RoleImage* existing = GetImageByGUID(guid)) return existing;
    const qsizetype dot = filename.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = filename.lastIndexOf(QLatin1Char('/'));
    // Cuts the extension only if the last dot comes after the last slash: "a/b.png" becomes "a/b",
    // while "a.x/b" stays whole.
    const QString base = dot > slash ? filename.left(dot) : filename;
    QImage small, normal, large;
    const QImage largefile = LoadRolePicture(base + QStringLiteral("_L.png"));
    // Each size falls back to another one. The large file first stands in for all three, then the
    // normal and small files replace their own size and fill only what is still null. With _L and
    // _S files alone, normal is the large picture; with just the _S file, all three are the small
    // one.
    if (!largefile.isNull()) small = normal = large = largefile;
    const QImage normalfile = LoadRolePicture(base + QStringLiteral(".png"));
    if (!normalfile.isNull()) {
        normal = normalfile;
        if (large.isNull()) large = normalfile;
        if (small.isNull()) small = normalfile;
    }
    const QImage smallfile = LoadRolePicture(base + QStringLiteral("_S.png"));
    if (!smallfile.isNull()) {
        small = smallfile;
        if (normal.isNull()) normal = smallfile;
        if (large.isNull()) large = smallfile;
    }
    const QString basename = QFileInfo(base).fileName();
    // normal is null only if none of the three files was found. The image is then still added,
    // with index -1.
    const int index = normal.isNull() ? -1 : RegisterPictures(basename, small, normal, large);
    auto image = std::make_unique<TQV_RoleImage>(guid, imageid, ritSystem,
                                                 name.isEmpty() ? basename : name, filename);
    image->FImageIndex = index;
    return Insert(std::move(image));
}

// Makes the picture anew from the stored file name and shape, for use after these have changed.
// System and file images are left alone, as their pictures are not composed. Nothing is stored or
// announced here.
void TQV_RoleImageList::RebuildPicture(TQV_RoleImage* image) {
    if (image->FImageType != ritConstruct && image->FImageType != ritColor) return;
    const QImage picture = TRoleConfig::BuildRolePicture(image->FImageType, image->FFileName, image->FShape);
    // Kept under the GUID and the file name, as AddImage keeps them.
    image->FImageIndex =
        picture.isNull() ? -1
                         : RegisterPictures(image->FUniqueID.toString(QUuid::WithBraces) + u'/' + image->FFileName,
                                            picture, picture, picture);
}

// Hands out a number and moves the counter past it, so the number of a removed image does not come
// back before Clear. If the counter stands at n and both n and n + 1 are taken, the result is n +
// 2 and the counter becomes n + 3.
int TQV_RoleImageList::NextFreeImageID() {
    const auto used = [this](int number) {
        // Both tests are needed: an image with a GUID of its own also carries a number, which a
        // search for the GUID made from that number would miss.
        return GetImageByGUID(RoleImageIDToGUID(number)) != nullptr ||
               std::any_of(FImages.cbegin(), FImages.cend(), [number](const auto& i) { return i->FImageId == number; });
    };
    while (used(FNextImageId))
        ++FNextImageId;
    if (FNextImageId > RoleImageIDMax) throw ERangeError(QStringLiteral("No free image number left"));
    return FNextImageId++;
}

TQV_RoleImage* TQV_RoleImageList::AddImage(const QUuid& guid, TRoleImageType type,
                                           const QImage& picture, const QString& filename,
                                           const QString& name) {
    // A known GUID returns the listed image unchanged; the type, picture and names passed in are
    // ignored.
    if (TQV_RoleImage* existing = GetImageByGUID(guid)) return existing;
    QUuid key = guid;
    int imageid = 0;
    // A null GUID asks for a new identity: a free number is taken and the GUID made from it.
    if (key.isNull()) {
        imageid = NextFreeImageID();
        key = RoleImageIDToGUID(imageid);
    } else {
        imageid = ImageNumberOf(key);
    }
    // The pictures are kept under the image's GUID (names can change, the GUID cannot) and its
    // file name: a face changed under its GUID gets its new picture.
    const int index =
        picture.isNull() ? -1
                         : RegisterPictures(key.toString(QUuid::WithBraces) + u'/' + filename,
                                            picture, picture, picture);
    auto image = std::make_unique<TQV_RoleImage>(key, imageid, type, name, filename);
    image->FImageIndex = index;
    image->FImageUsage = riuGuest;
    return Insert(std::move(image));
}

// The round trip tells whether the GUID was really made from a number. A foreign GUID ending in 01
// 2C reads as 300, but the GUID made from 300 differs, so it gets a free number instead. That uses
// the number up, so this is no plain query.
int TQV_RoleImageList::ImageNumberOf(const QUuid& guid) {
    const int number = GUIDToRoleImageID(guid);
    if (number <= RoleImageIDMax && RoleImageIDToGUID(number) == guid) return number;
    return NextFreeImageID();
}

TQV_RoleImage* TQV_RoleImageList::GetImageByGUID(const QUuid& guid) const {
    return FImageByIdMap.Get(guid, nullptr);
}

TQV_RoleImage* TQV_RoleImageList::GetImageByName(const QString& name) const {
    return FImageByNameMap.Get(name, nullptr);
}

// Returns -1 both for an unknown GUID and for an image without a picture.
int TQV_RoleImageList::GetImageIndexByGUID(const QUuid& guid) const {
    const TQV_RoleImage* image = GetImageByGUID(guid);
    return image != nullptr ? image->FImageIndex : -1;
}

TQV_RoleImage* TQV_RoleImageList::GetImage(int index) const {
    return index >= 0 && index < GetCount() ? FImages[std::size_t(index)].get() : nullptr;
}

// Deletes the image, so the caller's pointer is dangling afterwards. Its pictures stay in the
// picture lists, which keeps the indexes of the other images valid.
void TQV_RoleImageList::Remove(TQV_RoleImage* image) {
    if (image == nullptr) return;
    auto it = std::find_if(FImages.begin(), FImages.end(),
                           [image](const auto& i) { return i.get() == image; });
    if (it == FImages.end()) return;
    QV_ASSERT(FImageByIdMap.Get(image->FUniqueID, nullptr) == image);
    FImageByIdMap.Remove(image->FUniqueID);
    // Two images can come in with the same name, so the entry is removed only if it points to this
    // image.
    if (FImageByNameMap.Get(image->FImageName, nullptr) == image)
        FImageByNameMap.Remove(image->FImageName);
    // Moved out before the erase, so the object lives on through the server deletion and the
    // notification and is freed when the method ends.
    std::unique_ptr<TQV_RoleImage> owned = std::move(*it);
    FImages.erase(it);
    // What the server never had needs no deletion there.
    if (owned->FAuditdata.Ts_create != 0 && !(FRoleConfig != nullptr && FRoleConfig->ServerChangesHeld()))
        if (IQVRESTClient* client = ServerEventClient()) client->DeleteRESTObject(owned.get());
    NotifyRoleImageListChange();
}

// An image outside a list has no event; the null GUID then makes WearerRows return no rows.
TRESTCommandParts TQV_RoleImage::RESTCommandParts() const {
    TRESTCommandParts parts;
    const TRoleConfig* config = FOwner != nullptr ? FOwner->Config() : nullptr;
    parts.rows = TQV_RoleImageList::WearerRows(config != nullptr ? config->EventGUID() : QUuid(), FUniqueID);
    return parts;
}

// Builds one row each for the roles, guests and guest groups of the event whose FK_image_ID is
// this image, as in "Guests?$filter=FK_event_ID eq E and FK_image_ID eq I". The condition on the
// image is appended with "and", so each address must already end in a filter.
QList<TRESTCommandParts::TRows> TQV_RoleImageList::WearerRows(const QUuid& event, const QUuid& image) {
    QList<TRESTCommandParts::TRows> rows;
    if (event.isNull() || image.isNull()) return rows;
    const QString wearing = QStringLiteral(" and FK_image_ID eq ") + GUIDToODataLiteral(image);
    const QString ofevent = QStringLiteral("?$filter=FK_event_ID eq ") + GUIDToODataLiteral(event);
    const QString name = LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_PART_WEARERS"), QStringLiteral("who wears it"));
    for (const QString& wearers : {TQV_RoleList::RESTURIOfEvent(event), QStringLiteral("Guests") + ofevent, QStringLiteral("Guestgroups") + ofevent})
        rows.append({wearers + wearing, QStringLiteral("FK_image_ID"), {image}, name, {}, true});
    return rows;
}

// Gives the same rows as RESTCommandParts, but for an image known only as JSON from the server, so
// the GUID comes from its Image_ID.
QList<TRESTCommandParts::TRows> TQV_RoleImageList::PartsOfServerObject(const QJsonObject& entity) const {
    return WearerRows(FRoleConfig != nullptr ? FRoleConfig->EventGUID() : QUuid(), GetJSONGUID(entity, QStringLiteral("Image_ID")));
}

// Collects in held the local roles, groups and guests that wear the image. Roles and guests hold
// it as field text, which is compared as a GUID so that the way it is written does not matter.
IQVRESTClient::TCommand TQV_RoleImageList::DeletionCommand(TQV_RoleImage* image) const {
    IQVRESTClient::TCommand command = IQVRESTClient::TCommand::Of(image);
    if (image == nullptr) return command;
    const QUuid guid = image->FUniqueID;
    const auto wears = [&guid](const QString& field) { return FieldTextToGUID(field) == guid; };
    if (FRoleConfig != nullptr && FRoleConfig->RoleList() != nullptr)
        for (int i = 0; i < FRoleConfig->RoleList()->GetCount(); ++i)
            if (TQV_Role* role = FRoleConfig->RoleList()->GetRole(i); wears(role->RoleData()->GetField(QStringLiteral("IMAGE"))))
                command.held.append(role);
    // The event of the configuration comes first; the current event is used only if there is none.
    // Without either, only roles are collected.
    TQV_Event* event = FRoleConfig != nullptr ? FRoleConfig->EventData() : nullptr;
    if (event == nullptr)
        if (IQVDataServices* services = GetDataServices()) event = services->CurrentEvent();
    if (event != nullptr && event->GroupList() != nullptr)
        for (qint32 i = 0; i < event->GroupList()->Count(); ++i)
            if (TQV_GuestGroup* group = event->GroupList()->GetGroup(i); group->ImageId() == guid) command.held.append(group);
    if (event != nullptr && event->GuestList() != nullptr) {
        QList<TQV_Guest*> guests;
        event->GuestList()->GetGuests(guests);
        for (TQV_Guest* guest : std::as_const(guests))
            if (wears(guest->FGuestData->GetStoredField(QStringLiteral("IMAGE")))) command.held.append(guest);
    }
    // Offline, a refusal at the next sign-in takes back what the deletion changed in them.
    command.rewritten = command.held;
    return command;
}

// The maps hold plain pointers into FImages and are emptied before it. All five picture lists are
// cleared together, so new pictures get matching indexes again.
void TQV_RoleImageList::Clear() {
    FImageByIdMap.Clear();
    FImageByNameMap.Clear();
    FImages.clear();
    FNextImageId = FirstUserImageID;
    FSmall.Clear();
    FNormal.Clear();
    FLarge.Clear();
    FTiny.Clear();
    FGP.Clear();
}

// newname goes both ways: if another image has the name, it is set back to the current name, so an
// edit field can show it, and the result is false. An unchanged name also gives false and stores
// nothing.
bool TQV_RoleImageList::SetNewName(TQV_RoleImage* image, QString& newname) {
    if (image == nullptr || newname == image->FImageName) return false;
    if (TQV_RoleImage* other = FImageByNameMap.Get(newname, nullptr); other != nullptr) {
        newname = image->FImageName;
        return false;
    }
    if (FImageByNameMap.Get(image->FImageName, nullptr) == image)
        FImageByNameMap.Remove(image->FImageName);
    image->FImageName = newname;
    FImageByNameMap.Add(newname, image);
    StoreOnServer(image);
    if (IQVDataServices* services = GetDataServices())
        if (TQV_Event* event = services->CurrentEvent()) event->SetEModified(true);
    return true;
}

// With useronly, images numbered below FirstUserImageID are left out. Both number and GUID are
// written, since ReadRoleImageAttributes needs the pair to tell numbered images from those with a
// GUID of their own.
void TQV_RoleImageList::WriteXML(QIODevice& file, bool useronly) const {
    WriteImageBytes(file, "<image-config>\n");
    for (const auto& image : FImages) {
        if (useronly && image->FImageId < FirstUserImageID) continue;
        QByteArray line = "<roleimage id=\"" + QByteArray::number(image->FImageId) + "\" guid=\"" +
                          image->FUniqueID.toString(QUuid::WithoutBraces).toLatin1() +
                          "\" type=\"" + QByteArray::number(int(image->FImageType)) +
                          "\" name=\"" + XMLAttributeUTF8(image->FImageName) + "\" filename=\"" +
                          XMLAttributeUTF8(image->FFileName) + "\"";
        // A coloured shape's shape is written too, or it would be a different image read back.
        if (!image->FShape.isEmpty()) line += " shape=\"" + XMLAttributeUTF8(image->FShape) + "\"";
        // Written only when set, because a missing hidden or groupimage attribute is read back as
        // false.
        if (image->GetNoSelection()) line += " hidden=\"true\"";
        if (image->IsGroupImage()) line += " groupimage=\"true\"";
        line += "/>\n";
        WriteImageBytes(file, line);
    }
    WriteImageBytes(file, "</image-config>\n");
}

// Silent while data is loading, so reading many images does not send a message for each.
void TQV_RoleImageList::NotifyRoleImageListChange() const {
    IQVDataServices* services = GetDataServices();
    if (services == nullptr || services->IsLoading()) return;
    services->NotifyListeners(TQVListenerList::RoleImageList, WM_ROLEIMAGELISTCHANGE);
}

int TQV_RoleImageList::RoleImageIndexByID(int imageid) {
    return GetImageIndexByGUID(RoleImageIDToGUID(imageid));
}

// Takes the GUID as a data field holds it, such as the IMAGE field of a role; the result is -1 if
// no image matches.
int TQV_RoleImageList::RoleImageIndexByGuidText(const QString& guidtext) {
    return GetImageIndexByGUID(FieldTextToGUID(guidtext));
}

} // namespace qv
