#pragma once
// The links of the main window: 超级链接框7 opens the platform window, the four advert pictures
// open their links' targets (the customer-service page when the server set none), and the 关于
// page's link opens the customer-service page.

#include <QObject>
#include <QString>

#include <functional>

namespace ql::app {

class MainWindow;

// Opens an address in the desktop's browser (openWebAddress; tests record instead).
using AddressOpener = std::function<bool(const QString&)>;

class MainWindowLinks : public QObject {
    Q_OBJECT
  public:
    MainWindowLinks(MainWindow& window, QString serviceAddress, AddressOpener openAddress,
                    std::function<void()> openPlatform);

    // The address a click on advert slot 0..3 opens.
    QString advertTarget(std::size_t slot) const;

  private:
    MainWindow& m_window;
    QString m_serviceAddress;
    AddressOpener m_openAddress;
};

} // namespace ql::app
