/*
 * Loads and installs Qt's Italian texts, handing over ownership last.
 */
#include "ui/translations.h"

#include <QCoreApplication>
#include <memory>

namespace vadevuz {

QTranslator* InstallItalianQtTranslation(const QString& folder) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return nullptr;
  // Holds the translator through both early returns, which delete it; release() comes only once
  // the application is its parent.
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_it"), folder)) return nullptr;
  if (!QCoreApplication::installTranslator(translator.get())) return nullptr;
  translator->setParent(application);
  return translator.release();
}

}  // namespace vadevuz
