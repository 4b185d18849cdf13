#include "app/controllers/main_window_links.h"

#include "app/pages/about_page.h"
#include "app/panels/strips.h"
#include "app/widgets/link_label.h"
#include "app/windows/main_window.h"

namespace ql::app {

MainWindowLinks::MainWindowLinks(MainWindow& window, QString serviceAddress, AddressOpener openAddress,
                                 std::function<void()> openPlatform)
    : m_window(window), m_serviceAddress(std::move(serviceAddress)), m_openAddress(std::move(openAddress)) {
    connect(window.functions->platformLink, &LinkLabel::clicked, this, std::move(openPlatform));
    connect(window.adverts, &AdvertStrip::pictureClicked, this,
            [this](std::size_t slot) { m_openAddress(advertTarget(slot)); });
    LinkLabel* service = window.aboutPage->serviceLink;
    service->setTarget(m_serviceAddress);
    connect(service, &LinkLabel::clicked, this, [this, service] { m_openAddress(service->target()); });
}

QString MainWindowLinks::advertTarget(std::size_t slot) const {
    const QString target = m_window.adverts->links.at(slot)->target();
    return target.isEmpty() ? m_serviceAddress : target;
}

} // namespace ql::app
