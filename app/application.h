// The application object: starts the program, owns the main window for the
// whole run and shows the About box.
#pragma once

#include <QObject>

#include <memory>

namespace app {

class CMainFrame;

class Application : public QObject {
    Q_OBJECT

public:
    Application();
    // Destroys the main window, which closes a reader left open.
    ~Application() override;

    // Creates and shows the main window; true when it is up.
    bool initInstance();
    void onAppAbout();

    CMainFrame* mainFrame() const { return frame_.get(); }

private:
    std::unique_ptr<CMainFrame> frame_;
};

} // namespace app
