/*
 * Wires the main window's link clicks to the address opener. Advert clicks resolve their slot
 * through the server's advert list, and fall back to the customer-service address when that advert
 * has none.
 */
#include "app/controllers/main_window_links.h"

#include "app/models/adverts.h"
#include "app/pages/about_page.h"
#include "app/panels/strips.h"
#include "app/widgets/link_label.h"

namespace ql::app {

MainWindowLinks::MainWindowLinks(FunctionStrip& functions, AdvertStrip& advertStrip, AboutPage& about,
                                 const Adverts& adverts, QString serviceAddress, AddressOpener openAddress,
                                 std::function<void()> openPlatform)
    : m_adverts(adverts), m_serviceAddress(std::move(serviceAddress)), m_openAddress(std::move(openAddress)) {
    connect(functions.platformLink, &LinkLabel::clicked, this, std::move(openPlatform));
    // The slot is looked up in m_adverts, which is held by reference, only at click time, so later
    // changes to the advert list are used.
    connect(&advertStrip, &AdvertStrip::pictureClicked, this,
            [this](std::size_t slot) { m_openAddress(advertTarget(slot)); });
    about.serviceLink->setTarget(m_serviceAddress);
    connect(about.serviceLink, &LinkLabel::clicked, this, [this] { m_openAddress(m_serviceAddress); });
}

QString MainWindowLinks::advertTarget(std::size_t slot) const {
    const QString& target = m_adverts.at(slot).target;
    // An empty target, such as an advert the server sent without an address, opens the
    // customer-service address instead.
    return target.isEmpty() ? m_serviceAddress : target;
}

} // namespace ql::app
