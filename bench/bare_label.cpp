// The yardstick of the start-up benchmark: a bare Qt Widgets program with one label.

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QLabel label(QStringLiteral("Vadevuz"));
  label.show();
  return application.exec();
}
