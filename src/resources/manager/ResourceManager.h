// The resource manager: reads the XML resource manifest (images, sounds and
// fonts in named groups), loads groups on demand and looks resources up by id.
#pragma once

#include "graphics/Font.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include "graphics/SharedImage.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tovo {

class SoundManager;
class TovoAppBase;
class XMLParser;
struct XmlItem;

// Thrown by the Get*OrThrow look-ups; carries the manager's error text.
class ResourceManagerException : public std::runtime_error {
public:
    explicit ResourceManagerException(const std::string& text) : std::runtime_error(text) {}
    const std::string& Text() const { return mText; }

private:
    std::string mText = what();
};

class ResourceManager {
public:
    enum ResType : int32_t { ResImage = 0, ResSound = 1, ResFont = 2 };

    struct BaseRes {
        BaseRes(ResType t) : type(t) {}
        virtual ~BaseRes();
        // Frees the loaded object.
        virtual void Release() {}

        ResType type;
        std::string id;
        std::string group;
        std::string path;
        std::map<std::string, std::string> attributes;
        bool fromProgram = false;
        ResourceManager* manager = nullptr;
    };

    struct ImageRes : BaseRes {
        ImageRes() : BaseRes(ResImage) {}
        void Release() override;

        // Holds the image when the manager has no application to share it
        // (declared first so that it outlives the handle).
        std::unique_ptr<SharedImageRecord> standalone;
        SharedImageHandle image;
        std::string alphaImage;
        std::string alphaGridImage;
        std::string variant;
        bool findAlpha = true;
        bool palettize = true;
        bool a4r4g4b4 = false;
        bool a8r8g8b8 = false;
        bool ddsurface = false;
        bool purgePixels = false;
        bool minsubdivide = false;
        // Drop pixels only when the display runs in 3D / in 2D.
        bool purgePixels3D = false;
        bool purgePixels2D = false;
        int32_t rows = 1;
        int32_t columns = 1;
        uint32_t alphaColor = 0xFFFFFF;
        ImageAnimation animation;
    };

    struct SoundRes : BaseRes {
        SoundRes() : BaseRes(ResSound) {}
        void Release() override;

        int32_t soundId = -1;
        double volume = -1.0;
        int32_t pan = 0;
    };

    struct FontRes : BaseRes {
        FontRes() : BaseRes(ResFont) {}
        ~FontRes() override;
        void Release() override;

        std::unique_ptr<Font> font;
        // The separately loaded image of an image + widths font; owned by the
        // font's data, which the font's copies share.
        MemoryImage* image = nullptr;
        std::string imagePath;
        std::string tags;
        bool isSystemFont = false;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool shadow = false;
        int32_t pointSize = 0;
    };

    using ResMap = std::map<std::string, std::unique_ptr<BaseRes>>;
    using ResList = std::list<BaseRes*>;

    // app may be null (tools, tests): images are then loaded straight from
    // their files, and sounds need SetSoundManager.
    explicit ResourceManager(TovoAppBase* app);
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Applies the attributes common to every resource and files the record
    // under its id. Returns the record that the type's own attributes apply
    // to (the existing one when a redefinition is allowed), or null on failure.
    virtual BaseRes* ParseCommonAttributes(const XmlItem& element, std::unique_ptr<BaseRes> res,
                                           ResMap& map);
    virtual bool ParseSound(const XmlItem& element);
    virtual bool ParseImage(const XmlItem& element);
    virtual bool ParseFont(const XmlItem& element);
    virtual bool ParseDefaults(const XmlItem& element);
    virtual bool ParseGroupBody();
    // Releases every resource of the group (all when the name is empty).
    virtual void DeleteGroup(const std::string& group);
    virtual void DeleteMapGroup(ResMap& map, const std::string& group);
    virtual bool LoadImageResource(ImageRes* res);
    virtual bool LoadFontResource(FontRes* res);
    virtual bool LoadSoundResource(SoundRes* res);
    virtual ~ResourceManager();
    virtual bool LoadNextInGroup();
    // Called after each successful load.
    virtual void ResourceLoaded(BaseRes* res);
    virtual void StartLoading(const std::string& group);
    virtual bool LoadGroup(const std::string& group);
    virtual SharedImageHandle GetImageOrThrow(const std::string& id);
    virtual int32_t GetSoundOrThrow(const std::string& id);
    virtual Font* GetFontOrThrow(const std::string& id);

    bool ParseManifest(const std::string& fileName);
    // The same over manifest text in memory (name is used in messages).
    bool ParseManifestBuffer(const void* data, size_t size, const std::string& name);
    bool Failed() const { return mFailed; }
    const std::string& ErrorText() const { return mError; }
    // Records the first failure, decorated with the manifest's line and file.
    bool Fail(const std::string& message);
    Font* FindFont(const std::string& id);
    // Sound resources of the group not supplied by the program; all sound
    // resources when the group name is empty.
    int CountSounds(const std::string& group);

    bool IsGroupLoaded(const std::string& group) const { return mLoadedGroups.count(group) > 0; }
    ImageRes* FindImageRes(const std::string& id);
    SoundRes* FindSoundRes(const std::string& id);
    FontRes* FindFontRes(const std::string& id);
    // Resources of a group in definition order (null if the group is unknown).
    const ResList* GroupResources(const std::string& group) const;

    void SetSoundManager(SoundManager* soundManager) { mSoundManager = soundManager; }
    SoundManager* GetSoundManager() const;

    bool allowMissingProgramResources = false;
    bool allowRedefinition = false;

protected:
    bool ParseManifestWith(XMLParser& parser);
    // The next item that is not white space or a comment must end the element.
    bool ExpectEndOfElement(const std::string& name);

    std::set<std::string> mLoadedGroups;
    ResMap mImages;
    ResMap mSounds;
    ResMap mFonts;
    XMLParser* mParser = nullptr;
    std::string mError;
    bool mFailed = false;
    TovoAppBase* mApp = nullptr;
    SoundManager* mSoundManager = nullptr;
    std::string mCurrentGroup;
    std::string mDefaultPath;
    std::string mIdPrefix;
    bool mHadRedefinition = false;
    std::map<std::string, ResList> mGroups;
    ResList* mLoadingList = nullptr;
    ResList::iterator mLoadingPos;
};

} // namespace Tovo
