/*
 * Defines the single profile object that the wizard's code shares.
 */
#include "wizard/WizardProfile.h"

ShredixConfig theProfile;
