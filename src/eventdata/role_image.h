#pragma once

// The role pictures: system pictures delivered as PNG files, picture files imported by the user,
// constructed faces and coloured shapes. The image list of the role configuration holds them
// and is the one registry of their pictures: each image is put into the four window image
// lists (small, normal, large, tiny) and the plan's image list under one common index, which is
// what roles, guests, groups and seats store for drawing.

#include "foundation/gp_image_list.h"
#include "foundation/hash_table.h"
#include "foundation/named_image_list.h"
#include "plan/role_images.h"
#include "server/audit_data.h"
#include "server/rest_object.h"

#include <QImage>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QJsonObject;
class QJsonValue;
class QXmlStreamAttributes;

namespace qv {

class TQV_RoleImageList;
class TRoleConfig;

enum TRoleImageType : quint8 { ritSystem, ritFile, ritConstruct, ritUserDef, ritColor };

enum TRoleImageUsages : quint8 { riuGuest = 1, riuGroup = 2, riuHidden = 4 };
using TRoleImageUsage = quint8;

// Fixed image numbers: the fallback of roles whose image is gone, the default role picture and
// the default group-role picture. User images are numbered from FirstUserImageID.
inline constexpr int FallbackRoleImageID = 0;
inline constexpr int DefaultRoleImageID = 205;
inline constexpr int DefaultGroupRoleImageID = 206;
inline constexpr int FirstUserImageID = 256;
inline constexpr int RoleImageIDMax = 32767;

// The GUID of an image number (-1 counts as 0) and the number of such a GUID.
QUuid RoleImageIDToGUID(int id);
int GUIDToRoleImageID(const QUuid& guid);

// The cell sizes of the four window image lists.
inline constexpr int SmallRoleImageSize = 16;
inline constexpr int RoleImageSize = 32;
inline constexpr int LargeRoleImageSize = 48;
inline constexpr int TinyRoleImageSize = 20;

class TQV_RoleImage : public IQV_RESTObject {
public:
    TQV_RoleImage(const QUuid& guid, int imageid, TRoleImageType type, const QString& name,
                  const QString& filename);

    QUuid UniqueID() const { return FUniqueID; }
    int ImageId() const { return FImageId; }
    TRoleImageType ImageType() const { return FImageType; }
    QString ImageName() const { return FImageName; }
    QString FileName() const { return FFileName; }
    // The shape of a coloured shape (its colour is the file name); empty for other kinds.
    QString Shape() const { return FShape; }
    void SetShape(const QString& shape) { FShape = shape; }
    int ImageIndex() const { return FImageIndex; }
    TRoleImageUsage ImageUsage() const { return FImageUsage; }
    void SetImageUsage(TRoleImageUsage usage) { FImageUsage = usage; }

    bool CanRename() const { return FImageType != ritSystem && FImageType != ritColor; }
    bool CanEdit() const { return FImageType == ritConstruct; }
    // The text of section "IMAGE_TEXT" for the name (the name itself when missing).
    QString GetDisplayName() const;
    bool IsGuestImage() const { return (FImageUsage & riuGuest) != 0; }
    bool IsGroupImage() const { return (FImageUsage & riuGroup) != 0; }
    bool GetNoSelection() const { return (FImageUsage & riuHidden) != 0; }
    // The usages from the server members "Usage_guest", "Usage_group", "Usage_hidden".
    void SetUsageFromJson(const QJsonObject& json);

    // The server entity "Image".
    void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const override;
    TAuditData GetAuditData() const override { return FAuditdata; }
    void SetDBDataJson(const QJsonObject& json) override;
    void SetAuditDataJson(const QJsonObject& json) override;
    QString GetObjectClassName() const override { return QStringLiteral("TQV_RoleImage"); }
    QString GetRESTURI() const override;
    void SetRESTURI(const QString& uri) override { FRESTURI = uri; }
    QString GetRESTEntity() const override { return QStringLiteral("Image"); }
    QString GetRESTCreateURI() const override { return QStringLiteral("Images"); }
    // The picture's name in the questions about unsent changes.
    QString GetRESTDisplayName() const override { return GetDisplayName(); }
    // Who wears the picture on the server (roles, guests, groups), read before it is deleted:
    // one this program does not hold as a wearer refuses the deletion, so that nobody keeps the
    // key of a picture the server no longer has.
    TRESTCommandParts RESTCommandParts() const override;
    void SetModified(bool bValue) override { FModified = bValue; }
    bool IsModified() const override { return FModified; }
    void BeforeDestroy() override {}

private:
    friend class TQV_RoleImageList;
    friend class TRoleConfig;
    QUuid FUniqueID;
    int FImageId;
    TRoleImageType FImageType;
    QString FImageName;
    QString FFileName;
    QString FShape;
    int FImageIndex = -1;
    TRoleImageUsage FImageUsage = riuGuest;
    bool FModified = false;
    TAuditData FAuditdata;
    QString FRESTURI;
    TQV_RoleImageList* FOwner = nullptr;
};

class TQV_RoleImageList : public IQVRoleImages, public IQV_RESTObjectList {
public:
    explicit TQV_RoleImageList(TRoleConfig* config = nullptr);
    ~TQV_RoleImageList() override;
    TQV_RoleImageList(const TQV_RoleImageList&) = delete;
    TQV_RoleImageList& operator=(const TQV_RoleImageList&) = delete;

    // A system image from the PNG files base_S.png, base.png and base_L.png of the folder
    // "roles" (base: filename without extension), named name (the base when empty). Missing
    // files give the index -1. An image of the GUID that exists already is returned unchanged.
    TQV_RoleImage* AddImage(const QUuid& guid, int imageid, const QString& filename,
                            const QString& name = QString());
    // An image of another kind from a picture (a null picture gives the index -1). A null guid
    // numbers the image from the next free number from 256 and makes its GUID from it.
    TQV_RoleImage* AddImage(const QUuid& guid, TRoleImageType type, const QImage& picture,
                            const QString& filename, const QString& name);

    TQV_RoleImage* GetImageByGUID(const QUuid& guid) const;
    TQV_RoleImage* GetImageByName(const QString& name) const;
    int GetImageIndexByGUID(const QUuid& guid) const;
    // nullptr outside the list.
    TQV_RoleImage* GetImage(int index) const;
    int GetCount() const { return int(FImages.size()); }
    // Takes the image out of both indexes and frees it; its pictures stay in the lists.
    void Remove(TQV_RoleImage* image);
    // The deletion of the image as one command of a server event: the image is its head, and
    // the roles, groups and guests of the open event that wear it, which the deletion rewrites
    // without it, are its parts. A colleague's change of any of them refuses the whole deletion.
    IQVRESTClient::TCommand DeletionCommand(TQV_RoleImage* image) const;
    // Forgets every image and picture.
    void Clear();
    // Renames the image unless another image has the name; then newname gets the old name
    // back. True when the name changed.
    bool SetNewName(TQV_RoleImage* image, QString& newname);

    // The "image-config" section: every image, or only the user images (numbered from 256).
    void WriteXML(QIODevice& file, bool useronly) const;

    // Message 1054 to the role-image listeners, unless the main window is loading.
    void NotifyRoleImageListChange() const;

    // The window image lists; an image has the same index in all of them.
    const TNamedImageList& SmallRoleImages() const { return FSmall; }
    const TNamedImageList& RoleImages() const { return FNormal; }
    const TNamedImageList& LargeRoleImages() const { return FLarge; }
    const TNamedImageList& TinyRoleImages() const { return FTiny; }
    const TGPImageList& GPRoleImages() const { return FGP; }

    // The server entity list "Image".
    QList<IQV_RESTObject*> GetEntryList() const override;
    QString GetObjectClassName() const override { return QStringLiteral("TQV_RoleImageList"); }
    void CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) override;
    QString GetRESTEntity() const override { return QStringLiteral("Image"); }
    QString GetRESTURI() const override;
    // The list query of an event's pictures.
    static QString RESTURIOfEvent(const QUuid& event);
    // Detaches the image from both indexes and the list; the caller frees it.
    void Delete(IQV_RESTObject* obj) override;
    void SetModified(bool bValue) override { FModified = bValue; }
    bool IsModified() const override { return FModified; }
    // Who wears the server's picture (see TQV_RoleImage::RESTCommandParts): an upload deletes it
    // only while each is one this program held and nobody changed.
    QList<TRESTCommandParts::TRows> PartsOfServerObject(const QJsonObject& entity) const override;
    // The server's roles, guests and groups of the event that wear the picture.
    static QList<TRESTCommandParts::TRows> WearerRows(const QUuid& event, const QUuid& image);
    // After a synchronisation: the roles, groups and guests look their pictures up again (one
    // may have come, gone or changed), and the role-image listeners learn of it (not while
    // loading).
    void NotifyUpdate() override;
    // An event stored on the server before its pictures were keeps the program's pictures.
    bool KeepsObjectsWhenServerHasNone() const override { return true; }
    TRoleConfig* Config() const { return FRoleConfig; }
    // The image's name from the server: the name index follows.
    void IndexUnderName(TQV_RoleImage* image, const QString& name);
    // A face or coloured shape changed on the server: its picture is built anew.
    void RebuildPicture(TQV_RoleImage* image);
    // The number of the image of that GUID: the number a GUID made from a number stands for
    // (the pictures of the role files); an image whose GUID was made otherwise (another
    // program's, an imported picture's) gets a free number from FirstUserImageID, so that the
    // event file keeps it (with its GUID) and reads it back.
    int ImageNumberOf(const QUuid& guid);

    // IQVRoleImages: the registry as the plan drawing uses it.
    const TGPImageList* PlanRoleImages() override { return &FGP; }
    QSize RoleImageCellSize() override { return {RoleImageSize, RoleImageSize}; }
    int RoleImageIndexByID(int imageid) override;
    int RoleImageIndexByGuidText(const QString& guidtext) override;

private:
    // Puts the three pictures under the name into the five lists; the common index.
    int RegisterPictures(const QString& name, const QImage& small, const QImage& normal,
                         const QImage& large);
    int NextFreeImageID();
    TQV_RoleImage* Insert(std::unique_ptr<TQV_RoleImage> image);
    // A change of the image goes to the open server event (created there when the server never
    // had it); nothing while the configuration holds its changes back.
    void StoreOnServer(TQV_RoleImage* image);

    std::vector<std::unique_ptr<TQV_RoleImage>> FImages;
    THashTable<QUuid, TQV_RoleImage*> FImageByIdMap{DefaultHashCapacity, DefaultHashLoadFactor};
    THashTable<QString, TQV_RoleImage*> FImageByNameMap{DefaultHashCapacity, DefaultHashLoadFactor};
    int FNextImageId = FirstUserImageID;
    TRoleConfig* FRoleConfig;
    bool FModified = false;
    TNamedImageList FSmall{SmallRoleImageSize, SmallRoleImageSize};
    TNamedImageList FNormal{RoleImageSize, RoleImageSize};
    TNamedImageList FLarge{LargeRoleImageSize, LargeRoleImageSize};
    TNamedImageList FTiny{TinyRoleImageSize, TinyRoleImageSize};
    TGPImageList FGP;
};

} // namespace qv
