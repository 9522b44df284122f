#pragma once

// Registers the wind offset wizards in the menu manager's page table:
// "twawizard" and "twswizard".
void registerWindWizardPages();
