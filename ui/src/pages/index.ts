import type { ComponentType } from 'react';
import type { PageName } from '../routes';
import { About } from './About/About';
import { Account } from './Account/Account';
import { Feedback } from './Feedback/Feedback';
import { Help } from './Help/Help';
import { OnlineMaterial } from './OnlineMaterial/OnlineMaterial';
import { PaletteGenerator } from './PaletteGenerator/PaletteGenerator';
import { Palettes } from './Palettes/Palettes';
import { PersonalSpace } from './PersonalSpace/PersonalSpace';
import { Profile } from './Profile/Profile';
import { ProteinVisualization } from './ProteinVisualization/ProteinVisualization';
import { Randomizer } from './Randomizer/Randomizer';
import { Setting } from './Setting/Setting';
import { SmartErase } from './SmartErase/SmartErase';
import { SmartSelection } from './SmartSelection/SmartSelection';
import { UploadImg } from './UploadImg/UploadImg';
import { Uploader } from './Uploader/Uploader';

/** The component of every page, by the name the route table uses. */
export const PAGES: Record<PageName, ComponentType> = {
  Palettes,
  PaletteGenerator,
  Randomizer,
  SmartSelection,
  Account,
  Profile,
  PersonalSpace,
  UploadImg,
  OnlineMaterial,
  Uploader,
  SmartErase,
  ProteinVisualization,
  Setting,
  Feedback,
  About,
  Help,
};
