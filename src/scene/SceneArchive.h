#pragma once

#include "scene/ArchiveFormat.h"
#include "scene/sObj.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Tovo {

class Image;
class sObjProgress;

// An image of the archive's image table: loaded on first use, released when
// no longer needed unless it is marked for preloading.
struct ImageEntry {
    std::string key;
    std::string path;
    bool preload = false;
    int32_t columns = 0;
    int32_t rows = 0;
    std::unique_ptr<Image> image;
    // Holders that obtained the image through GetImageByKey and have not
    // released it; the image is destroyed only when none is left.
    int32_t users = 0;

    ImageEntry();
    ImageEntry(ImageEntry&&) noexcept;
    ImageEntry& operator=(ImageEntry&&) noexcept;
    ~ImageEntry();
};

// The scene archive with its image table and text table. The directory and
// both tables are read once by Open; every LoadScene reads its entry again
// from the archive. Offsets, sizes and counts are checked against the file:
// an archive whose header or tables point outside it fails to open, and an
// entry whose data does so fails to load.
class SceneArchive {
public:
    // Loads an image by its path without extension; null when it cannot.
    using ImageLoader = std::function<std::unique_ptr<Image>(const std::string& name)>;
    // Shows a message (text, caption) to the player.
    using MessageSink = std::function<void(const std::string& text, const std::string& caption)>;

    SceneArchive();
    ~SceneArchive();
    SceneArchive(const SceneArchive&) = delete;
    SceneArchive& operator=(const SceneArchive&) = delete;

    // Reads <folder>/data/data.dtm and <folder>/data/data.dtt.
    bool Open(const std::filesystem::path& folder = {});
    // The same from buffers in memory (tools and tests).
    bool OpenFromMemory(std::vector<uint8_t> archive, const std::vector<uint8_t>& textTable);
    // Frees the directory and destroys every loaded image of the table.
    void Close();
    bool IsOpen() const { return open; }
    // Why the last Open or LoadScene failed.
    const std::string& LastError() const { return lastError; }

    // Appends the objects of the entry `name` to `scene`; on failure the
    // scene is left unchanged.
    bool LoadScene(std::string_view name, Scene& scene);
    bool SceneExists(std::string_view name) const;

    // The image of a key, loaded on first use; every successful call counts
    // one holder.
    Image* GetImageByKey(std::string_view key);
    // Drops one holder; the image is destroyed when no holder is left and it
    // is not a preload image. Objects of several scenes may share an image,
    // so one scene's release must not pull it from under another.
    void ReleaseImageByKey(std::string_view key);
    // Loads every preload image not yet loaded, moving the registered
    // progress bar from `from` to `to`.
    void PreloadImages(float from, float to);
    std::string GetText(std::string_view key) const;

    void SetImageLoader(ImageLoader loader);
    void SetMessageSink(MessageSink sink);
    // The progress bar PreloadImages drives; may be null.
    void SetProgressBar(sObjProgress* bar) { progressBar = bar; }
    sObjProgress* ProgressBar() const { return progressBar; }

    const ArchiveHeader& Header() const { return header; }
    const std::vector<DirectoryEntry>& Directory() const { return directory; }
    const std::vector<ImageEntry>& Images() const { return images; }
    const std::vector<Property>& Texts() const { return texts; }

private:
    bool ReadArchiveRange(uint64_t offset, uint64_t size, std::vector<uint8_t>& out);
    bool ParseTables(const std::vector<uint8_t>& textTable);
    std::unique_ptr<Image> LoadEntryImage(const std::string& path, int32_t columns, int32_t rows);
    void ShowMessage(const std::string& text, const std::string& caption);
    bool Fail(std::string message);

    bool open = false;
    std::filesystem::path archivePath;
    std::vector<uint8_t> memoryArchive;
    bool fromMemory = false;
    ArchiveHeader header;
    std::vector<DirectoryEntry> directory;
    std::vector<ImageEntry> images;
    std::vector<Property> texts;
    std::string lastError;
    ImageLoader imageLoader;
    MessageSink messageSink;
    sObjProgress* progressBar = nullptr;
    // Guards the loaded images: the loading thread preloads while the main
    // thread draws.
    mutable std::mutex imageMutex;
};

// The application's archive and the look-ups every scene object uses.
SceneArchive& TheSceneArchive();
bool OpenSceneArchive(const std::filesystem::path& folder = {});
void CloseSceneArchive();
bool LoadScene(std::string_view name, Scene& scene);
bool SceneExists(std::string_view name);
// Releases each object's images, destroys the objects and empties the scene.
void FreeScene(Scene& scene);
Image* GetImageByKey(std::string_view key);
void ReleaseImageByKey(std::string_view key);
// An object's hold on one image of the table, kept as the key it was taken
// under (empty: none). ReplaceHeldImage takes the image of `key` and then
// drops the hold on the previous key, so that an object reading several keys
// for the same image holds only the last; ReleaseHeldImage drops the hold.
Image* ReplaceHeldImage(std::string& heldKey, std::string_view key);
void ReleaseHeldImage(std::string& heldKey);
void PreloadImages(float from, float to);
std::string GetText(std::string_view key);
void SetPreloadProgressBar(sObjProgress* bar);

// The name under which an image-table path is loaded: everything before its
// last '.'; a path without a '.' is used whole.
std::string ImageLoadName(std::string_view path);

} // namespace Tovo
