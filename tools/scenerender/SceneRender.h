#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Tovo {
class SoftwareDisplay;
class TovoAppBase;
class Widget;
} // namespace Tovo

namespace Tovo::SceneRender {

// Builds one scene of a data folder the way the game shows it, headless: the
// scene archive, the manifest with its "Loading" and "Game" groups (as far as
// they exist and load), the fonts bound to their ids, and the scene in a
// screen (or a dialog for names starting with "dlg") in the widget manager.
class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The data folder becomes the working folder. Returns false with a
    // message when the archive cannot be opened or the scene is missing or
    // cannot be read.
    bool Open(const std::filesystem::path& dataFolder, const std::string& sceneName,
              std::string& error);
    // Runs fixed-rate updates through the widget manager.
    void Update(int count);
    // Pointer input through the widget manager (logical coordinates).
    void Move(int x, int y);
    void Click(int x, int y);
    // Draws what is dirty and writes the screen as PNG.
    bool SavePng(const std::string& path, std::string& error);

    // Events the scene's objects reported, as "OnClick btnPlay" and so on.
    const std::vector<std::string>& Events() const;
    // Problems that did not stop the rendering (missing groups or fonts).
    const std::vector<std::string>& Warnings() const { return warnings; }
    // A pixel of the screen as last saved (0xAARRGGBB); 0 outside.
    uint32_t PixelAt(int x, int y) const;
    int Width() const { return width; }
    int Height() const { return height; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    std::vector<std::string> warnings;
    int width = 800;
    int height = 600;
};

// Command line entry: scenerender DATA SCENE OUT.png [--updates N] [--click X,Y].
int RunCommandLine(int argc, char** argv);

} // namespace Tovo::SceneRender
