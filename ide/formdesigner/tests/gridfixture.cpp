/*
 * Builds a grid on the fake metrics and host, plays presses and typing into the model, and turns
 * its event queue into a short text to compare.
 */
#include "gridfixture.h"

namespace tw::form::test {

GridFixture::GridFixture(int columns, int rows, int width, int height) {
  InitGrid(g, 0, 0, width, height, 1, columns, rows, 20, 50, "Segoe UI", 9, 0, -1, 0, &metrics, &host);
  PlaceGrid(g);
}

// The event fields are read after GridEvent has taken an event, and the queue is empty afterwards.
QString GridFixture::events() {
  QStringList out;
  while (int kind = GridEvent(g)) {
    if (kind == 6) out << QStringLiteral("6/%1@%2,%3").arg(g.eventData).arg(g.eventColumn).arg(g.eventRow);
    else if (kind == 17) out << QStringLiteral("17/%1").arg(g.eventData);
    else out << QString::number(kind);
  }
  return out.join(' ');
}

void GridFixture::pressAt(int x, int y, int modifiers) {
  host.now += 1000;  // never a double click by accident
  // A click needs this sequence: down, up, then click.
  GridLeftDown(g, x, y, modifiers);
  GridLeftUp(g, x, y);
  GridClick(g, x, y);
  PlaceGrid(g);
}

void GridFixture::press(int column, int row, int modifiers) { pressAt(cellX(column), cellY(row), modifiers); }

void GridFixture::type(const QString& text) {
  for (QChar c : text) GridTypeCharacter(g, c);
  PlaceGrid(g);
}

}  // namespace tw::form::test
