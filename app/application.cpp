#include "app/application.h"

#include "app/about_dialog.h"
#include "app/main_frame.h"
#include "common/program_title.h"
#include "ui/message_boxes.h"
#include "ui/modal.h"

#include <QApplication>
#include <QIcon>

namespace app {

// The shell stands on the session layer throughout.
using namespace session;

Application::Application() = default;

Application::~Application() = default;

bool Application::initInstance() {
    // Named for settings, though nothing of a run is kept.
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QCoreApplication::setApplicationName(QString::fromUtf8(common::kProgramTitle));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/taplab.png")));

    frame_ = std::make_unique<CMainFrame>();
    connect(frame_.get(), &CMainFrame::aboutRequested, this, &Application::onAppAbout);
    frame_->show();
    frame_->repaint();
    return true;
}

void Application::onAppAbout() {
    AboutDialog about(frame_.get());
    ui::execModal(about);
}

} // namespace app
