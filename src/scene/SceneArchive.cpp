/*
 * Reads the scene archive with its image table and text table, from the data folder or from memory
 * buffers, and builds scene objects from archive records on request. Open or OpenFromMemory calls
 * Close and then ParseTables, which reads the header, directory, image table and text table in
 * that order and keeps the first failure in lastError. Table images are loaded by key on first use
 * and counted per holder under imageMutex, so one thread can preload while another gets and
 * releases images. The free functions forward to one process-wide archive.
 */
#include "scene/SceneArchive.h"

#include "app/TovoAppBase.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include "platform/Cp1251.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/WindowMessages.h"
#include "resources/ImageLoader.h"
#include "scene/sObjProgress.h"

#include <fstream>
#include <iterator>

namespace Tovo {

// These are defined out of line, where graphics/Image.h is included, because the header only
// forward-declares Image and the unique_ptr<Image> member needs a complete type to be destroyed.
ImageEntry::ImageEntry() = default;
ImageEntry::ImageEntry(ImageEntry&&) noexcept = default;
ImageEntry& ImageEntry::operator=(ImageEntry&&) noexcept = default;
ImageEntry::~ImageEntry() = default;

namespace {

// This is the default image loader. It copies the decoded pixels into a new MemoryImage that
// remembers its path, and a failed decode or a zero or negative size yields null.
std::unique_ptr<Image> LoadImageForTable(const std::string& name) {
    ImagePtr decoded = LoadImageFile(name, true);
    if (!decoded || decoded->width <= 0 || decoded->height <= 0) {
        return nullptr;
    }
    auto image = std::make_unique<MemoryImage>();
    image->filePath = name;
    image->ReplacePixels(decoded->Bits(), decoded->width, decoded->height, true);
    return image;
}

// The player sees the box: through the application when there is one (it
// owns the box on the main thread only), else the platform's box. Both log
// the text and never block headless runs.
void ShowBox(const std::string& text, const std::string& caption) {
    if (gAppBase != nullptr) {
        gAppBase->AskUser(text, caption, MB_OK);
    } else {
        ShowMessageBox(Cp1251ToUtf8(text), Cp1251ToUtf8(caption), MB_OK, nullptr);
    }
}

// Returns false only when the file cannot be opened or a read error occurs, so an empty file
// succeeds with an empty buffer.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// When folder is empty, "data/<name>" alone is resolved.
std::filesystem::path DataFile(const std::filesystem::path& folder, const char* name) {
    const std::string relative = std::string("data/") + name;
    if (folder.empty()) {
        return ResolvePathCaseInsensitive(relative);
    }
    return ResolvePathCaseInsensitive((folder / relative).string());
}

} // namespace

// For example, "gfx/hero.png" gives "gfx/hero" and "readme" stays "readme".
std::string ImageLoadName(std::string_view path) {
    const size_t dot = path.rfind('.');
    return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

// An empty function passed to either setter restores these defaults, so both members always hold a
// callable and are called without checks.
SceneArchive::SceneArchive() : imageLoader(LoadImageForTable), messageSink(ShowBox) {}

SceneArchive::~SceneArchive() = default;

void SceneArchive::SetImageLoader(ImageLoader loader) {
    imageLoader = loader ? std::move(loader) : ImageLoader(LoadImageForTable);
}

void SceneArchive::SetMessageSink(MessageSink sink) {
    messageSink = sink ? std::move(sink) : MessageSink(ShowBox);
}

void SceneArchive::ShowMessage(const std::string& text, const std::string& caption) {
    messageSink(text, caption);
}

// Returns false so that callers can write return Fail(...).
bool SceneArchive::Fail(std::string message) {
    lastError = std::move(message);
    return false;
}

bool SceneArchive::ReadArchiveRange(uint64_t offset, uint64_t size, std::vector<uint8_t>& out) {
    out.clear();
    if (fromMemory) {
        // Comparing size with the remainder, instead of adding offset + size, cannot wrap around:
        // offset 10 with size UINT64_MAX fails.
        if (offset > memoryArchive.size() || size > memoryArchive.size() - offset) {
            return false;
        }
        out.assign(memoryArchive.begin() + std::ptrdiff_t(offset),
                   memoryArchive.begin() + std::ptrdiff_t(offset + size));
        return true;
    }
    // The file is reopened on each call and its length measured before seeking, and a short read
    // fails through the gcount check.
    std::ifstream in(archivePath, std::ios::binary);
    if (!in) {
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff fileSize = in.tellg();
    if (fileSize < 0 || offset > uint64_t(fileSize) || size > uint64_t(fileSize) - offset) {
        return false;
    }
    out.resize(size_t(size));
    in.seekg(std::streamoff(offset), std::ios::beg);
    in.read(reinterpret_cast<char*>(out.data()), std::streamsize(size));
    return uint64_t(in.gcount()) == size;
}

bool SceneArchive::Open(const std::filesystem::path& folder) {
    // Close discards the previous archive first, so a failed Open never leaves an older archive in
    // use.
    Close();
    fromMemory = false;
    archivePath = DataFile(folder, "data.dtm");
    std::vector<uint8_t> textTable;
    if (!ReadWholeFile(DataFile(folder, "data.dtt"), textTable)) {
        // Checked after the archive so that its errors come first.
        textTable.clear();
    }
    return ParseTables(textTable);
}

bool SceneArchive::OpenFromMemory(std::vector<uint8_t> archive,
                                  const std::vector<uint8_t>& textTable) {
    Close();
    fromMemory = true;
    memoryArchive = std::move(archive);
    return ParseTables(textTable);
}

bool SceneArchive::ParseTables(const std::vector<uint8_t>& textTable) {
    std::vector<uint8_t> bytes;
    if (!ReadArchiveRange(0, kArchiveHeaderSize, bytes)) {
        return Fail("cannot read the scene archive header");
    }
    ParseArchiveHeader(bytes.data(), bytes.size(), header);

    // The product is taken in 64 bits so that a large count cannot overflow, and a directory with
    // no entries counts as a failure.
    const uint64_t directoryBytes = uint64_t(header.directoryCount) * kDirectoryEntrySize;
    if (directoryBytes == 0 || !ReadArchiveRange(header.directoryOffset, directoryBytes, bytes)) {
        return Fail("the scene archive's directory lies outside the file");
    }
    ParseDirectory(bytes.data(), bytes.size(), header.directoryCount, directory);

    if (header.imageTableSize == 0 ||
        !ReadArchiveRange(header.imageTableOffset, header.imageTableSize, bytes)) {
        return Fail("the scene archive's image table lies outside the file");
    }
    ImageTableBlock block;
    std::string error;
    if (!ParseImageTableBlock(bytes.data(), bytes.size(), block, &error)) {
        return Fail(error);
    }
    // Each entry starts with no image and no users, and images are loaded later by GetImageByKey
    // or PreloadImages.
    std::vector<ImageRecordValues> resolved = ResolveImageRecords(block);
    images.reserve(resolved.size());
    for (ImageRecordValues& values : resolved) {
        ImageEntry entry;
        entry.key = std::move(values.key);
        entry.path = std::move(values.path);
        entry.preload = values.preload;
        entry.columns = values.columns;
        entry.rows = values.rows;
        images.push_back(std::move(entry));
    }

    if (textTable.empty()) {
        return Fail("the text table is missing or empty");
    }
    TextTableFile table;
    if (!ParseTextTable(textTable.data(), textTable.size(), table, &error)) {
        return Fail(error);
    }
    texts = std::move(table.entries);
    // open is set only after every table has parsed. Tables filled before a failure stay until the
    // next Close, while IsOpen reports false.
    open = true;
    return true;
}

// Taking imageMutex stops the image table from being cleared while GetImageByKey or PreloadImages
// holds the lock. Those methods check the table again after loading unlocked for this reason.
void SceneArchive::Close() {
    std::lock_guard<std::mutex> lock(imageMutex);
    open = false;
    header = ArchiveHeader{};
    directory.clear();
    images.clear();
    texts.clear();
    memoryArchive.clear();
}

bool SceneArchive::SceneExists(std::string_view name) const {
    for (const DirectoryEntry& entry : directory) {
        if (entry.name.name == name) {
            return true;
        }
    }
    return false;
}

bool SceneArchive::LoadScene(std::string_view name, Scene& scene) {
    const DirectoryEntry* found = nullptr;
    // The search is linear and the first entry with the name wins.
    for (const DirectoryEntry& entry : directory) {
        if (entry.name.name == name) {
            found = &entry;
            break;
        }
    }
    if (found == nullptr) {
        return Fail("no scene named \"" + std::string(name) + "\"");
    }
    std::vector<uint8_t> data;
    if (found->size == 0 || !ReadArchiveRange(found->offset, found->size, data)) {
        return Fail("the data of scene \"" + std::string(name) + "\" lies outside the archive");
    }
    // The settings object is read alone; its children are never built.
    bool settings = data.size() >= kRecordHeaderSize && ReadU32(data.data() + 56) == 0;
    ArchiveRecord root;
    size_t consumed = 0;
    std::string error;
    if (!ParseRecordTree(data.data(), data.size(), settings, root, consumed, &error)) {
        return Fail("scene \"" + std::string(name) + "\": " + error);
    }

    // Build depth-first in pre-order; parents come before their children.
    Scene built;
    struct Pending {
        const ArchiveRecord* record;
        sObj* parent;
    };
    // An explicit stack replaces recursion, and children are pushed in reverse so the first child
    // is popped first. A root R with children A and B, where A has child C, is built as R, A, C,
    // B.
    std::vector<Pending> stack{{&root, nullptr}};
    while (!stack.empty()) {
        Pending item = stack.back();
        stack.pop_back();
        const ArchiveRecord& record = *item.record;
        // The fields are set before Load so that Load can read the name, quad and properties.
        // AfterLoad is skipped for a settings record.
        std::unique_ptr<sObj> object = CreateObject(int32_t(record.typeCode));
        object->name = record.name.name;
        object->typeCode = int32_t(record.typeCode);
        object->parent = item.parent;
        object->hot = nullptr;
        object->quad = record.quad;
        object->properties = record.properties;
        object->Load();
        if (!settings) {
            object->AfterLoad();
        }
        // The raw parent pointer stays valid after the unique_ptr moves into built, because it
        // points at the heap object and not at a vector slot.
        sObj* raw = object.get();
        built.push_back(std::move(object));
        for (auto it = record.children.rbegin(); it != record.children.rend(); ++it) {
            stack.push_back({&*it, raw});
        }
    }
    // The objects are appended only after all of them are built, so an earlier failure leaves the
    // caller's scene untouched.
    for (auto& object : built) {
        scene.push_back(std::move(object));
    }
    return true;
}

std::unique_ptr<Image> SceneArchive::LoadEntryImage(const std::string& path, int32_t columns,
                                                    int32_t rows) {
    // The loader receives the path without its extension, and the table's columns and rows are
    // copied onto the image.
    std::unique_ptr<Image> image = imageLoader(ImageLoadName(path));
    if (!image) {
        return nullptr;
    }
    image->rows = rows;
    image->columns = columns;
    if (auto* memory = dynamic_cast<MemoryImage*>(image.get())) {
        memory->TryPalette();
    }
    return image;
}

Image* SceneArchive::GetImageByKey(std::string_view key) {
    std::string path;
    int32_t columns = 0;
    int32_t rows = 0;
    {
        // A cached image only gains a user. Otherwise the path, columns and rows are copied and
        // the lock is released, so a slow load does not block other threads.
        std::lock_guard<std::mutex> lock(imageMutex);
        ImageEntry* entry = nullptr;
        for (ImageEntry& e : images) {
            if (e.key == key) {
                entry = &e;
                break;
            }
        }
        if (entry == nullptr) {
            return nullptr;
        }
        if (entry->image) {
            ++entry->users;
            return entry->image.get();
        }
        path = entry->path;
        columns = entry->columns;
        rows = entry->rows;
    }
    std::unique_ptr<Image> loaded = LoadEntryImage(path, columns, rows);
    if (!loaded) {
        // The path serves as the caption, and a failed load counts no user.
        ShowMessage("Not Found Item!", path);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(imageMutex);
    // The entry is searched for again because Close may have cleared the table while it was
    // unlocked. If the key is gone, the loaded image is destroyed and null is returned.
    for (ImageEntry& e : images) {
        if (e.key == key) {
            // Another thread may have loaded it meanwhile; keep the first.
            if (!e.image) {
                e.image = std::move(loaded);
            }
            ++e.users;
            return e.image.get();
        }
    }
    return nullptr;
}

void SceneArchive::ReleaseImageByKey(std::string_view key) {
    // The count never drops below zero, and a missing key is ignored. Preload images stay loaded
    // at zero users. Two gets followed by one release leave 1 user and keep the image.
    std::lock_guard<std::mutex> lock(imageMutex);
    for (ImageEntry& e : images) {
        if (e.key == key) {
            if (e.users > 0) {
                --e.users;
            }
            if (e.image && !e.preload && e.users == 0) {
                e.image.reset();
            }
            return;
        }
    }
}

void SceneArchive::PreloadImages(float from, float to) {
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(imageMutex);
        count = images.size();
    }
    if (count == 0) {
        return;
    }
    // The fraction advances for every entry, including skipped ones. With 4 images going from 0.2
    // to 0.6, the bar receives 0.3, 0.4, 0.5 and 0.6.
    const float step = 1.0f / float(count);
    float fraction = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        std::string key, path;
        int32_t columns = 0, rows = 0;
        bool wanted = false;
        {
            std::lock_guard<std::mutex> lock(imageMutex);
            if (i >= images.size()) {
                return; // closed meanwhile
            }
            const ImageEntry& e = images[i];
            // The entry is read under the lock, but the image is loaded outside it.
            wanted = !e.image && e.preload && !e.path.empty();
            if (wanted) {
                key = e.key;
                path = e.path;
                columns = e.columns;
                rows = e.rows;
            }
        }
        if (wanted) {
            std::unique_ptr<Image> loaded = LoadEntryImage(path, columns, rows);
            if (!loaded) {
                ShowMessage(key + " - resource\n " + path + " - not found", "Error");
            } else {
                std::lock_guard<std::mutex> lock(imageMutex);
                if (i < images.size() && !images[i].image) {
                    images[i].image = std::move(loaded);
                }
            }
        }
        fraction += step;
        if (progressBar != nullptr) {
            progressBar->SetValue(from + (to - from) * fraction);
        }
    }
}

// Returns the first match. A missing key gives an empty string, which cannot be told apart from an
// empty value.
std::string SceneArchive::GetText(std::string_view key) const {
    for (const Property& p : texts) {
        if (p.key == key) {
            return p.value;
        }
    }
    return {};
}

SceneArchive& TheSceneArchive() {
    // This function-local static is created on first use, and C++ makes that initialisation
    // thread-safe.
    static SceneArchive archive;
    return archive;
}

bool OpenSceneArchive(const std::filesystem::path& folder) {
    return TheSceneArchive().Open(folder);
}
void CloseSceneArchive() {
    TheSceneArchive().Close();
}
bool LoadScene(std::string_view name, Scene& scene) {
    return TheSceneArchive().LoadScene(name, scene);
}
bool SceneExists(std::string_view name) {
    return TheSceneArchive().SceneExists(name);
}

void FreeScene(Scene& scene) {
    // Each object releases its image holds before it is destroyed, and null slots are skipped.
    for (auto& object : scene) {
        if (object) {
            object->ReleaseImage();
            object.reset();
        }
    }
    scene.clear();
}

Image* GetImageByKey(std::string_view key) {
    return TheSceneArchive().GetImageByKey(key);
}
void ReleaseImageByKey(std::string_view key) {
    TheSceneArchive().ReleaseImageByKey(key);
}

Image* ReplaceHeldImage(std::string& heldKey, std::string_view key) {
    // The new hold is taken first, so that replacing an image by itself
    // never frees and reloads it.
    Image* image = GetImageByKey(key);
    ReleaseHeldImage(heldKey);
    if (image != nullptr) {
        heldKey = std::string(key);
    }
    return image;
}

void ReleaseHeldImage(std::string& heldKey) {
    // An empty key means no hold, so a second release does nothing.
    if (!heldKey.empty()) {
        ReleaseImageByKey(heldKey);
        heldKey.clear();
    }
}
void PreloadImages(float from, float to) {
    TheSceneArchive().PreloadImages(from, to);
}
std::string GetText(std::string_view key) {
    return TheSceneArchive().GetText(key);
}
void SetPreloadProgressBar(sObjProgress* bar) {
    TheSceneArchive().SetProgressBar(bar);
}

} // namespace Tovo
