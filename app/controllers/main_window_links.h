#pragma once
// The links of the main window: 超级链接框7 opens the platform window, the four advert pictures
// open their adverts' targets (the customer-service page when the server set none), and the 关于
// page's link opens the customer-service page.

#include <QObject>
#include <QString>

#include <functional>

namespace ql::app {

class AboutPage;
class AdvertStrip;
class Adverts;
class FunctionStrip;

// Opens an address in the desktop's browser (openWebAddress; tests record instead).
using AddressOpener = std::function<bool(const QString&)>;

class MainWindowLinks : public QObject {
    Q_OBJECT
  public:
    MainWindowLinks(FunctionStrip& functions, AdvertStrip& advertStrip, AboutPage& about,
                    const Adverts& adverts, QString serviceAddress, AddressOpener openAddress,
                    std::function<void()> openPlatform);

    // The address a click on advert slot 0..3 opens.
    QString advertTarget(std::size_t slot) const;

  private:
    const Adverts& m_adverts;
    QString m_serviceAddress;
    AddressOpener m_openAddress;
};

} // namespace ql::app
