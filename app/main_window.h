#pragma once
// The main window: draw panel, result area, function and advert strips on the left, the six
// pages on the right. This file pair lays it out; behaviour lives in the handlers' own files.

#include "app/named_window.h"

namespace ql::app {

class FormBuilder;

inline constexpr int kMainWindowWidth = 890;
inline constexpr int kMainWindowHeight = 594;
inline constexpr const char* kVersionText = "2.9.5";

class MainWindow : public NamedWindow {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);

  private:
    void buildDrawPanel(const FormBuilder& form);
    void buildResultArea(const FormBuilder& form);
    void buildStrips(const FormBuilder& form);
    void buildPages(const FormBuilder& form);
    void buildDrawPage(QWidget* page);
    void buildFormulaPage(QWidget* page);
    void buildAnalysisPage(QWidget* page);
    void buildTrendPage(QWidget* page);
    void buildSettingsPage(QWidget* page);
    void buildAboutPage(QWidget* page);
};

} // namespace ql::app
