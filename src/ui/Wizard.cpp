/*
 * A fixed-size modal dialog that acts as the view of a forms::Wizard model. The constructor builds
 * a gradient side panel, a stacked widget holding one page per model page (in index order), and
 * Cancel, Back, Next and Finish buttons. On each page, the controls write the user's edits
 * straight into model fields or call model methods, and they register a closure with OnRefresh
 * that copies the model's state back into the control. Refresh sets the title, the current page
 * and the enabled state of the buttons from the model, then runs each function in m_shows. Model
 * calls go through Guarded, and Refresh follows each one that can change other controls.
 */
#include "ui/Wizard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "forms/BackupManager.h"
#include "forms/Preferences.h"
#include "platform/Error.h"
#include "ui/Guarded.h"

namespace brx::ui {

namespace {

// The page area starts 3 pixels right of the panel, at 103, and is 356 wide, so it ends at 459
// inside the 461-pixel window. Its height of 241 leaves room for the buttons at y 247.
constexpr int kPanelWidth = 100;
constexpr int kPageWidth = 356;
constexpr int kPageHeight = 241;

// A red band at the top fading to maroon at the bottom, in a hundred steps, with the program's
// name across the top.
class SidePanel : public QWidget {
  public:
    SidePanel(QString title, QWidget* parent) : QWidget(parent), m_title(std::move(title)) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        constexpr int kBands = 100;
        const QColor top(255, 0, 0), bottom(128, 0, 0);
        for (int band = 0; band < kBands; ++band) {
            // Band edges are height·band/100, so the integer bands meet with no gaps. For a
            // 276-pixel panel, band 0 covers 0–2 and band 1 covers 2–5.
            const int y0 = height() * band / kBands, y1 = height() * (band + 1) / kBands;
            // Band 0 gets the top colour and band 99 gets the bottom one. For example, red at band
            // 50 is 255 + (−127·50)/99 = 255 − 64 = 191; green and blue stay 0.
            const auto mix = [band](int a, int b) { return a + (b - a) * band / (kBands - 1); };
            painter.fillRect(0, y0, width(), y1 - y0,
                             QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                                    mix(top.blue(), bottom.blue())));
        }
        QFont logo = font();
        logo.setBold(true);
        logo.setItalic(true);
        logo.setPixelSize(16);
        painter.setFont(logo);
        painter.setPen(Qt::white);
        // The title wraps inside a 60-pixel box at the top, 4 pixels in from each side.
        painter.drawText(QRect(4, 12, width() - 8, 60), Qt::AlignHCenter | Qt::TextWordWrap,
                         m_title);
    }

  private:
    QString m_title;
};

// The configuration list: dropping it down is what lets a pick switch configurations.
class ConfigurationCombo : public QComboBox {
  public:
    ConfigurationCombo(std::function<void()> droppedDown, QWidget* parent)
        : QComboBox(parent), m_droppedDown(std::move(droppedDown)) {}
    void showPopup() override {
        // The callback runs before the base class opens the list.
        m_droppedDown();
        QComboBox::showPopup();
    }

  private:
    std::function<void()> m_droppedDown;
};

QString Q(const std::string& text) {
    // The std::string is read as UTF-8.
    return QString::fromStdString(text);
}

// Where the texts before the controls end: the rest follows them.
int ParagraphsBeforeControls(int page, int paragraphs) {
    // On kBackup5 the first two paragraphs go above the controls. On kBackup15 and kRestore5 every
    // paragraph goes above, and on any other page all but the last do. For example, 3 paragraphs
    // give 2 above and 1 below.
    if (page == forms::kBackup5) return 2;
    if (page == forms::kBackup15 || page == forms::kRestore5) return paragraphs;
    return paragraphs - 1;
}

}  // namespace

Wizard::Wizard(core::Program& program, forms::Wizard& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      m_program(program),
      m_model(model) {
    setObjectName("Wizard");
    setModal(true);
    QFont small = font();
    // Every child widget inherits this 11-pixel font unless it sets its own.
    small.setPixelSize(11);
    setFont(small);
    setFixedSize(461, 276);

    BuildSidePanel()->setGeometry(0, 0, kPanelWidth, 276);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName("WizardPages");
    m_pages->setGeometry(kPanelWidth + 3, 2, kPageWidth, kPageHeight);
    // Pages are added in page order, so a page number is also its stack index; Refresh relies on
    // this when it calls setCurrentIndex.
    for (int page = 0; page < forms::kWizardPages; ++page) m_pages->addWidget(BuildPage(page));

    struct Button {
        // The reference to the member pointer is what lets the loop below assign m_cancel, m_back,
        // m_next and m_finish.
        QPushButton*& button;
        const char* name;
        const char* caption;
        int x;
    };
    for (const Button& spec :
         {Button{m_cancel, "CancelButton", "Cancel", 110},
          Button{m_back, "BackButton", "Back", 222}, Button{m_next, "NextButton", "Next", 298},
          Button{m_finish, "FinishButton", "Finish", 380}}) {
        spec.button = new QPushButton(spec.caption, this);
        spec.button->setObjectName(spec.name);
        spec.button->setGeometry(spec.x, 247, 74, 24);
        // With auto-default off, Enter presses Finish, the default button, and not whichever
        // button has the focus.
        spec.button->setAutoDefault(false);
    }
    m_back->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    // The arrow on Next points on, at its right.
    m_next->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    // Right-to-left direction puts the icon after the text.
    m_next->setLayoutDirection(Qt::RightToLeft);
    m_finish->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &Wizard::Cancel);
    connect(m_back, &QPushButton::clicked, this, &Wizard::Back);
    connect(m_next, &QPushButton::clicked, this, &Wizard::Next);
    connect(m_finish, &QPushButton::clicked, this, &Wizard::Finish);
    // The first Refresh fills the title, the page, the button states and every control from the
    // model.
    Refresh();
}

QWidget* Wizard::BuildSidePanel() {
    auto* panel = new SidePanel(Q(m_program.edition.title), this);
    panel->setObjectName("WizardSidePanel");
    return panel;
}

QWidget* Wizard::BuildPage(int page) {
    const forms::WizardPageText& text = forms::PageText(page);
    // The page is created without a parent; addWidget on the stacked widget takes it over.
    auto* widget = new QWidget;
    widget->setObjectName(text.name);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(6, 6, 6, 2);
    layout->setSpacing(4);
    auto* title = new QLabel(text.title, widget);
    title->setObjectName("Title");
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    title->setFont(bold);
    title->setWordWrap(true);
    layout->addWidget(title);
    const int paragraphs = static_cast<int>(text.paragraphs.size());
    const int before = ParagraphsBeforeControls(page, paragraphs);
    const auto addParagraph = [&](int i) {
        auto* label = new QLabel(text.paragraphs[static_cast<std::size_t>(i)], widget);
        label->setWordWrap(true);
        layout->addWidget(label);
    };
    for (int i = 0; i < before; ++i) addParagraph(i);
    BuildControls(page, widget, layout);
    for (int i = before; i < paragraphs; ++i) addParagraph(i);
    // The stretch keeps the title, texts and controls packed at the top of the page.
    layout->addStretch(1);
    return widget;
}

void Wizard::BuildControls(int page, QWidget* widget, QVBoxLayout* layout) {
    // The closures below capture this reference and hold onto m_model for as long as their
    // controls exist.
    forms::Wizard& model = m_model;
    // Radio buttons for an integer answer, the first caption standing for 0.
    const auto choice = [&](int forms::Wizard::*answer, std::initializer_list<const char*> items) {
        auto* group = new QButtonGroup(widget);
        int id = 0;
        for (const char* caption : items) {
            auto* radio = new QRadioButton(caption, widget);
            radio->setObjectName(QString("Choice%1").arg(id));
            group->addButton(radio, id++);
            layout->addWidget(radio);
        }
        connect(group, &QButtonGroup::idClicked, this,
                [&model, answer](int id) { model.*answer = id; });
        // No blocker is needed here because idClicked comes only from clicks, not from setChecked.
        OnRefresh([group, &model, answer] { group->button(model.*answer)->setChecked(true); });
    };
    // Yes has id 1 and No has id 0, so the bool is stored as id == 1.
    const auto yesNo = [&](bool forms::Wizard::*answer) {
        auto* group = new QButtonGroup(widget);
        auto* yes = new QRadioButton("&Yes", widget);
        auto* no = new QRadioButton("&No", widget);
        yes->setObjectName("Yes");
        no->setObjectName("No");
        group->addButton(yes, 1);
        group->addButton(no, 0);
        layout->addWidget(yes);
        layout->addWidget(no);
        connect(group, &QButtonGroup::idClicked, this,
                [&model, answer](int id) { model.*answer = id == 1; });
        OnRefresh([yes, no, &model, answer] { (model.*answer ? yes : no)->setChecked(true); });
    };
    // Check boxes over an array of answers, in two columns when there are many.
    const auto ticks = [&](std::array<bool, 10> forms::Wizard::*answers,
                           std::initializer_list<const char*> captions) {
        auto* grid = new QGridLayout;
        grid->setVerticalSpacing(0);
        int i = 0;
        for (const char* caption : captions) {
            auto* box = new QCheckBox(caption, widget);
            box->setObjectName(QString("Tick%1").arg(i));
            // Five per column: with 10 captions, item 7 goes to row 2 of column 1.
            grid->addWidget(box, i % 5, i / 5);
            connect(box, &QCheckBox::toggled, this, [&model, answers, i](bool on) {
                (model.*answers)[static_cast<std::size_t>(i)] = on;
            });
            OnRefresh([box, &model, answers, i] {
                // The blocker is needed because toggled also fires on setChecked; without it, the
                // refresh would write back into the model while reading from it.
                const QSignalBlocker block(box);
                box->setChecked((model.*answers)[static_cast<std::size_t>(i)]);
            });
            ++i;
        }
        layout->addLayout(grid);
    };

    switch (page) {
        case forms::kBackup1:
            choice(&forms::Wizard::whatToBackUp,
                   {"Backup the default list of files (on new Configs).",
                    "Select which files, folders, and drives to back up.",
                    "I have already selected what to back up in a previous session."});
            break;
        case forms::kBackup2: {
            auto* grid = new QGridLayout;
            grid->setVerticalSpacing(1);
            const char* labels[] = {"S&tart and Wait.", "Config&1", "Config&2", "Config&3",
                                    "Config&4"};
            for (int row = 0; row < core::kAutomationSelectors; ++row) {
                auto* label = new QLabel(labels[row], widget);
                auto* list = new QComboBox(widget);
                list->setObjectName(QString("Automation%1").arg(row));
                list->setFixedWidth(140);
                for (const char* item : forms::kFrequencyNames) list->addItem(item);
                label->setBuddy(list);
                grid->addWidget(label, row, 0);
                grid->addWidget(list, row, 1);
                // activated fires only on a choice made by the user. The Refresh that follows
                // makes every control, this list included, show the model as it stands after
                // ChangeAutomation.
                connect(list, &QComboBox::activated, this, [this, row](int index) {
                    Guarded([&] { m_model.ChangeAutomation(row, index); });
                    Refresh();
                });
                OnRefresh([list, &model, row] {
                    const QSignalBlocker block(list);
                    list->setCurrentIndex(model.automation[static_cast<std::size_t>(row)]);
                });
            }
            // The empty third column takes all the extra width, so the labels and lists stay at
            // the left.
            grid->setColumnStretch(2, 1);
            layout->addLayout(grid);
            break;
        }
        case forms::kBackup3:
            for (int i = 0; i < core::kConfigurations; ++i) {
                auto* box = new QCheckBox(QString("Config&%1").arg(i + 1), widget);
                box->setObjectName(QString("Config%1").arg(i + 1));
                layout->addWidget(box);
                const auto index = static_cast<std::size_t>(i);
                connect(box, &QCheckBox::toggled, this,
                        [&model, index](bool on) { model.configBoxes[index].checked = on; });
                // The caption and the enabled state of each box come from the model on every
                // refresh, not only the tick.
                OnRefresh([box, &model, index] {
                    const QSignalBlocker block(box);
                    const forms::WizardBox& state = model.configBoxes[index];
                    box->setText(Q(state.caption));
                    box->setEnabled(state.enabled);
                    box->setChecked(state.checked);
                });
            }
            break;
        case forms::kBackup4:
            choice(&forms::Wizard::backupType,
                   {"Back up all selected files (Full = F)",
                    "Back up files that have changed since F or I (Incremental = I)",
                    "Back up files that have changed since F (Differential)",
                    "Replace Backup files that are different (Replace)"});
            break;
        case forms::kBackup5: {
            auto* row = new QHBoxLayout;
            auto* maximum = new QSpinBox(widget);
            maximum->setObjectName("MaximumBackups");
            maximum->setRange(0, forms::kMaximumLimit);
            maximum->setToolTip(forms::kMaximumHint);
            auto* keep = new QSpinBox(widget);
            keep->setObjectName("Keep");
            keep->setRange(0, forms::kKeepLimit);
            keep->setToolTip(forms::kKeepHint);
            // With keyboard tracking off, valueChanged fires only when editing ends, so typing
            // "12" sends 12 and not 1 and then 12.
            for (QSpinBox* box : {maximum, keep}) box->setKeyboardTracking(false);
            auto* maximumLabel = new QLabel("Maximum Backups:", widget);
            auto* keepLabel = new QLabel("Keep:", widget);
            row->addWidget(maximumLabel);
            row->addWidget(maximum);
            row->addSpacing(12);
            row->addWidget(keepLabel);
            row->addWidget(keep);
            row->addStretch(1);
            layout->addLayout(row);
            connect(maximum, &QSpinBox::valueChanged, this, [this](int value) {
                Guarded([&] { m_model.ChangeMaxBackups(value); });
                Refresh();
            });
            connect(keep, &QSpinBox::valueChanged, this, [this](int value) {
                Guarded([&] { m_model.ChangeKeep(value); });
                Refresh();
            });
            OnRefresh([maximum, keep, &model] {
                // Both boxes are blocked, so setting the values does not call ChangeMaxBackups or
                // ChangeKeep again.
                const QSignalBlocker blockMaximum(maximum), blockKeep(keep);
                maximum->setValue(model.maxBackups);
                keep->setValue(model.keep);
            });
            break;
        }
        case forms::kBackup6: {
            auto* row = new QHBoxLayout;
            auto* label = new QLabel("&Target:", widget);
            auto* target = new QLineEdit(widget);
            target->setObjectName("Target");
            target->setToolTip("Location where the backups will be stored.");
            label->setBuddy(target);
            auto* browse = new QPushButton("...", widget);
            browse->setObjectName("BrowseTarget");
            browse->setFixedWidth(26);
            row->addWidget(label);
            row->addWidget(target, 1);
            row->addWidget(browse);
            layout->addLayout(row);
            auto* fixed = new QCheckBox("&Treat Removable Disk as Fixed Disk", widget);
            fixed->setObjectName("TreatAsFixed");
            layout->addWidget(fixed);
            // textEdited fires only on typing. Only the check box is updated here, not the whole
            // page, so the text being typed is not rewritten.
            connect(target, &QLineEdit::textEdited, this, [this, fixed](const QString& text) {
                Guarded([&] { m_model.ChangeTarget(text.toStdString()); });
                fixed->setEnabled(m_model.treatAsFixed.enabled);
            });
            connect(browse, &QPushButton::clicked, this, [this] {
                Guarded([&] { m_model.BrowseTarget(); });
                // The Refresh puts the target chosen by BrowseTarget into the box.
                Refresh();
            });
            connect(fixed, &QCheckBox::toggled, this,
                    [&model](bool on) { model.treatAsFixed.checked = on; });
            OnRefresh([target, fixed, &model] {
                const QSignalBlocker block(fixed);
                // The text is set only when it differs, because setText would move the caret to
                // the end.
                if (target->text() != Q(model.target)) target->setText(Q(model.target));
                fixed->setEnabled(model.treatAsFixed.enabled);
                fixed->setChecked(model.treatAsFixed.checked);
            });
            break;
        }
        case forms::kBackup7:
            yesNo(&forms::Wizard::backupRegistry);
            break;
        case forms::kBackup8:
            ticks(
                &forms::Wizard::winConfig,
                {"&Autoexec.nt", "&Config.nt", "C&md.exe", "C&ommand.exe", "&Ntldr",
                 "N&tdetect.com", "&Boot.ini", "Boot&font.bin", "Ntboot&dd.sys", "Boot&sect.dos"});
            break;
        case forms::kBackup9:
            ticks(&forms::Wizard::userProfile,
                  {"&Print Hood", "&Application Data", "&Desktop", "&Favorites", "&Net Hood",
                   "&Recent", "&Start Menu", "S&end To", "&IE Cache", "&Control Panel"});
            break;
        case forms::kBackup10: {
            auto* list =
                new ConfigurationCombo([&model] { model.DropDownConfigurations(); }, widget);
            list->setObjectName("Configurations");
            list->setEditable(true);
            list->setInsertPolicy(QComboBox::NoInsert);
            // Names typed into the box are limited to 10 characters.
            list->lineEdit()->setMaxLength(10);
            list->setToolTip("Choose which Config to change settings for.");
            list->setMaximumWidth(200);
            layout->addWidget(list);
            connect(list, &QComboBox::activated, this, [this](int index) {
                Guarded([&] { m_model.PickConfiguration(index); });
                Refresh();
            });
            // Only typing renames: a pick from the list also changes the text.
            connect(
                list->lineEdit(), &QLineEdit::textEdited, this, [this, list](const QString& text) {
                    // The caret stays where the user is typing.
                    const int caret = list->lineEdit()->cursorPosition();
                    // Renaming updates the item's text, and in an editable combo that also
                    // replaces the edit text. So the typed text and the caret are restored
                    // afterwards, with signals blocked.
                    m_model.RenameConfiguration(text.toStdString());
                    const QSignalBlocker block(list);
                    const int item = m_model.configSelected;
                    list->setItemText(item, Q(m_model.configNames[static_cast<std::size_t>(item)]));
                    list->setCurrentIndex(item);
                    list->lineEdit()->setText(text);
                    list->lineEdit()->setCursorPosition(caret);
                });
            OnRefresh([list, &model] {
                const QSignalBlocker block(list);
                // The items are rebuilt from the model's names and then the selected one is set,
                // all with signals blocked.
                list->clear();
                for (const std::string& name : model.configNames) list->addItem(Q(name));
                list->setCurrentIndex(model.configSelected);
            });
            break;
        }
        case forms::kBackup11:
            yesNo(&forms::Wizard::anotherConfig);
            break;
        case forms::kBackup12: {
            auto* list = new QComboBox(widget);
            list->setObjectName("Compression");
            for (const char* item : forms::kCompressionNames) list->addItem(item);
            list->setMaximumWidth(220);
            layout->addWidget(list);
            connect(list, &QComboBox::activated, this,
                    [&model](int index) { model.compression = index; });
            OnRefresh([list, &model] {
                const QSignalBlocker block(list);
                list->setCurrentIndex(model.compression);
            });
            break;
        }
        case forms::kBackup13: {
            auto* row = new QHBoxLayout;
            auto* list = new QListWidget(widget);
            list->setObjectName("Packages");
            list->setToolTip(forms::kPackageListHint);
            auto* buttons = new QVBoxLayout;
            struct PackageButton {
                const char* name;
                const char* caption;
                const char* hint;
                void (forms::Wizard::*action)();
            };
            // Edit and Delete are collected here so they can be enabled only while a package is
            // selected; Add is always enabled.
            std::vector<QPushButton*> needSelection;
            for (const PackageButton& spec :
                 {PackageButton{"AddPackage", "&Add", forms::kAddPackageHint,
                                &forms::Wizard::AddPackage},
                  PackageButton{"EditPackage", "&Edit", forms::kEditPackageHint,
                                &forms::Wizard::EditPackage},
                  PackageButton{"DeletePackage", "&Delete", forms::kDeletePackageHint,
                                &forms::Wizard::DeletePackage}}) {
                auto* button = new QPushButton(spec.caption, widget);
                button->setObjectName(spec.name);
                button->setToolTip(spec.hint);
                buttons->addWidget(button);
                // The member pointer is captured by value, since spec does not outlive the loop.
                connect(button, &QPushButton::clicked, this, [this, action = spec.action] {
                    Guarded([&] { (m_model.*action)(); });
                    Refresh();
                });
                if (spec.action != &forms::Wizard::AddPackage) needSelection.push_back(button);
            }
            buttons->addStretch(1);
            row->addWidget(list, 1);
            row->addLayout(buttons);
            layout->addLayout(row, 1);
            const auto enable = [needSelection, &model] {
                for (QPushButton* button : needSelection)
                    button->setEnabled(model.packageSelected >= 0);
            };
            // currentRowChanged gives −1 when no row is current, which disables Edit and Delete.
            connect(list, &QListWidget::currentRowChanged, this, [&model, enable](int row) {
                model.packageSelected = row;
                enable();
            });
            // itemChanged fires when the user toggles a check box. The row is checked against the
            // size of the package list before it is used.
            connect(list, &QListWidget::itemChanged, this, [&model, list](QListWidgetItem* item) {
                const auto index = static_cast<std::size_t>(list->row(item));
                if (index < model.packages.size())
                    model.packages[index].checked = item->checkState() == Qt::Checked;
            });
            OnRefresh([list, &model, enable] {
                // The blocker also silences currentRowChanged and itemChanged while the items are
                // rebuilt, so enable() is called directly at the end.
                const QSignalBlocker block(list);
                list->clear();
                for (const forms::WizardBox& package : model.packages) {
                    auto* item = new QListWidgetItem(Q(package.caption), list);
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                    item->setCheckState(package.checked ? Qt::Checked : Qt::Unchecked);
                }
                list->setCurrentRow(model.packageSelected);
                enable();
            });
            break;
        }
        case forms::kBackup14:
            yesNo(&forms::Wizard::closeAfterBackup);
            break;
        case forms::kBackup16:
            yesNo(&forms::Wizard::deleteFiles);
            break;
        case forms::kBackup14a:
            yesNo(&forms::Wizard::minimizeDuringBackup);
            break;
        case forms::kBackup14b:
            yesNo(&forms::Wizard::verifyBackup);
            break;
        case forms::kRestore1: {
            auto* group = new QButtonGroup(widget);
            auto* brellix = new QRadioButton("&Brellix", widget);
            auto* windows = new QRadioButton("&Windows", widget);
            brellix->setObjectName("Brellix");
            windows->setObjectName("Windows");
            // The first button has id 1, so choosing it sets restoreBrellix.
            group->addButton(brellix, 1);
            group->addButton(windows, 0);
            layout->addWidget(brellix);
            layout->addWidget(windows);
            connect(group, &QButtonGroup::idClicked, this,
                    [&model](int id) { model.restoreBrellix = id == 1; });
            OnRefresh([brellix, windows, &model] {
                (model.restoreBrellix ? brellix : windows)->setChecked(true);
            });
            break;
        }
        case forms::kRestore2: {
            auto* list = new QListWidget(widget);
            list->setObjectName("Backups");
            layout->addWidget(list, 1);
            // The row becomes −1 when the list is empty or nothing is current.
            connect(list, &QListWidget::currentRowChanged, this,
                    [&model](int row) { model.restoreSelected = row; });
            OnRefresh([list, &model] {
                const QSignalBlocker block(list);
                list->clear();
                for (const std::string& caption : model.restoreList) list->addItem(Q(caption));
                list->setCurrentRow(model.restoreSelected);
            });
            break;
        }
        case forms::kRestore4: {
            const char* captions[] = {"&Windows Crash (Registry)",
                                      "&Another Type of Crash (WinConfig)",
                                      "&Lost User Data (User Profile)"};
            // One box per extent, named Extent0, Extent1 and so on; both the enabled state and the
            // tick come from the model.
            for (std::size_t i = 0; i < model.extents.size(); ++i) {
                auto* box = new QCheckBox(captions[i], widget);
                box->setObjectName(QString("Extent%1").arg(i));
                layout->addWidget(box);
                connect(box, &QCheckBox::toggled, this,
                        [&model, i](bool on) { model.extents[i].checked = on; });
                OnRefresh([box, &model, i] {
                    const QSignalBlocker block(box);
                    box->setEnabled(model.extents[i].enabled);
                    box->setChecked(model.extents[i].checked);
                });
            }
            break;
        }
        case forms::kRestore3: {
            auto* group = new QButtonGroup(widget);
            auto* dazur = new QRadioButton("Use &Dazur Edozi", widget);
            auto* extractor = new QRadioButton("Use &Extractor", widget);
            dazur->setObjectName("UseDazurEdozi");
            extractor->setObjectName("UseExtractor");
            // The first button has id 1, so choosing it sets useDazurEdozi.
            group->addButton(dazur, 1);
            group->addButton(extractor, 0);
            layout->addWidget(dazur);
            layout->addWidget(extractor);
            connect(group, &QButtonGroup::idClicked, this,
                    [&model](int id) { model.useDazurEdozi = id == 1; });
            OnRefresh([dazur, extractor, &model] {
                (model.useDazurEdozi ? dazur : extractor)->setChecked(true);
            });
            break;
        }
        default:
            break;
    }
}

void Wizard::Open(int page) {
    // The model chooses the page to open on, and Refresh shows it together with its title and
    // buttons.
    m_model.Open(page);
    Refresh();
}

void Wizard::Refresh() {
    setWindowTitle(Q(m_model.Caption()));
    // This relies on the stack holding the pages in model-page order.
    m_pages->setCurrentIndex(m_model.Page());
    const forms::WizardButtons buttons = m_model.Buttons();
    m_back->setEnabled(buttons.back);
    m_next->setEnabled(buttons.next);
    m_finish->setEnabled(buttons.finish);
    // The functions run in the order their controls were built, page by page.
    for (const auto& show : m_shows) show();
}

void Wizard::Next() {
    // Refresh runs even when the model call fails, so the view always matches the model's state
    // afterwards.
    Guarded([this] { m_model.Next(); });
    Refresh();
}

void Wizard::Back() {
    Guarded([this] { m_model.Back(); });
    Refresh();
}

void Wizard::Cancel() {
    Guarded([this] { m_model.Cancel(); });
    // The dialog is rejected whether or not the model's Cancel succeeded.
    done(QDialog::Rejected);
}

void Wizard::Finish() {
    // The runs show their own progress window and messages; the wizard is out of their way.
    hide();
    Guarded([this] { m_model.Finish(); });
    // The dialog is accepted after the model's Finish returns, whether or not it succeeded.
    done(QDialog::Accepted);
}

void Wizard::keyPressEvent(QKeyEvent* event) {
    // Escape is the Cancel button, which saves; only the close box leaves without saving.
    if (event->key() == Qt::Key_Escape) {
        Cancel();
        return;
    }
    // Every other key goes to QDialog, which handles Enter through the default button, Finish.
    QDialog::keyPressEvent(event);
}

void Wizard::Guarded(const std::function<void()>& action) {
    // Every model action taken from a button or a control runs through here, with the program
    // passed to RunGuarded.
    RunGuarded(m_program, action);
}

}  // namespace brx::ui
